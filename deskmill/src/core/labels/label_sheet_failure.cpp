/*
 * Maps failures while writing a label sheet to messages a user can act on. Writer exceptions are
 * sorted by their dynamic type: those about a file that could not be opened or a failed write name
 * the sheet's folder, taken as the parent of the output path. All others keep their own text.
 * Running out of memory, when it escapes the sheet's thread, gets its own message.
 */
#include "deskmill/src/core/labels/label_sheet_failure.h"

#include <filesystem>
#include <new>

#include "deskmill/src/core/pool/plain_failure.h"
#include "deskmill/src/core/storage/replacing_file.h"

namespace deskmill {
namespace {

std::string FolderOf(const std::string& utf8_output_path) {
  return std::filesystem::path(utf8_output_path).parent_path().string();
}

std::string NotCreatedText(const std::string& utf8_output_path) {
  return "The label sheet could not be created in the folder " + FolderOf(utf8_output_path) +
         ": the folder is missing, full, or may not be written to. Start Numbrell with TMPDIR set to a "
         "folder you may write to, and try again.";
}

std::string WriterFailureText(const Cos::TextException& failure, const std::string& utf8_output_path) {
  // Says what it is on its own.
  if (dynamic_cast<const Cos::FileTooLargeError*>(&failure) != nullptr) return failure.what();
  if (dynamic_cast<const Cos::WriterError*>(&failure) != nullptr) {
    return "The label sheet could not be written in the folder " + FolderOf(utf8_output_path) +
           ": its disk is full, or the folder may no longer be written to. Nothing was left there. Make room on "
           "that disk, or start Numbrell with TMPDIR set to a folder on a disk with room, and try again.";
  }
  if (dynamic_cast<const Cos::FileOpenFailedError*>(&failure) != nullptr) return NotCreatedText(utf8_output_path);
  return failure.what();
}

}  // namespace

LabelSheetError::LabelSheetError(const Cos::TextException& failure, const std::string& utf8_output_path)
    : DesktopError(WriterFailureText(failure, utf8_output_path)) {}

std::string LabelSheetFailureText(const DesktopException& failure, const std::string& utf8_output_path) {
  if (dynamic_cast<const FileNotCreatedError*>(&failure) != nullptr) return NotCreatedText(utf8_output_path);
  return failure.what();
}

std::string LabelSheetEscapedFailureText(const std::exception_ptr& escaped) {
  try {
    // Rethrowing is the only way to learn the stored exception's type. Anything other than
    // bad_alloc is left to the plain-failure text, which is empty when that gives none.
    std::rethrow_exception(escaped);
  } catch (const std::bad_alloc&) {
    return "There was not enough memory to write the label sheet. Close other programs, or ask for fewer labels.";
  } catch (...) {
    return PlainEscapedFailure(std::current_exception()).value_or("");
  }
}

}  // namespace deskmill
