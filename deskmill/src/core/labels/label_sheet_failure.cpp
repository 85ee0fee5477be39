#include "deskmill/src/core/labels/label_sheet_failure.h"

#include <filesystem>
#include <new>

#include "cosforge/src/errors.h"
#include "deskmill/src/core/storage/replacing_file.h"

namespace deskmill {

std::string LabelSheetFailureText(const std::exception& failure, const std::string& utf8_output_path) {
  const std::string folder = std::filesystem::path(utf8_output_path).parent_path().string();
  if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr)
    return "There was not enough memory to write the label sheet. Close other programs, or ask for fewer labels.";
  // Says what it is on its own.
  if (dynamic_cast<const Cos::FileTooLargeError*>(&failure) != nullptr) return failure.what();
  if (dynamic_cast<const Cos::WriterError*>(&failure) != nullptr) {
    return "The label sheet could not be written in the folder " + folder +
           ": its disk is full, or the folder may no longer be written to. Nothing was left there. Make room on "
           "that disk, or start Numbrell with TMPDIR set to a folder on a disk with room, and try again.";
  }
  if (dynamic_cast<const Cos::FileOpenFailedError*>(&failure) != nullptr ||
      dynamic_cast<const FileNotCreatedError*>(&failure) != nullptr) {
    return "The label sheet could not be created in the folder " + folder +
           ": the folder is missing, full, or may not be written to. Start Numbrell with TMPDIR set to a "
           "folder you may write to, and try again.";
  }
  return failure.what();
}

}  // namespace deskmill
