/*
 * Writes files so that the final name appears only once they are complete. ReplacingFile holds a
 * temporary sibling, filled by another writer, until Commit puts it in place. ReplaceFileContents
 * does the same for bytes in hand through platform::replace_file. WriteWholeFile turns its failure
 * into false.
 */
#include "deskmill/src/core/storage/replacing_file.h"

#include "deskmill/src/core/app/exceptions.h"
#include "support/src/io_error.h"

namespace deskmill {
namespace {

[[noreturn]] void ThrowWriteFailure(const std::string& utf8_path, const support::IoError& error) {
  throw WhatException("Could not write " + utf8_path + ": " + error.text());
}

platform::TemporarySibling TemporaryBeside(const std::string& utf8_final_path) {
  support::IoResult<platform::TemporarySibling> made = platform::TemporarySibling::beside(utf8_final_path);
  // The system's reason is dropped here: the error names only the final path.
  if (!made) throw FileNotCreatedError(utf8_final_path);
  return std::move(made).value();
}

}  // namespace

FileNotCreatedError::FileNotCreatedError(const std::string& utf8_path)
    : DesktopError("Error while attempting to open file " + utf8_path) {}

// Members initialise in declaration order: final_path_ comes before temporary_, which reads it,
// and temporary_ comes before temporary_path_.
ReplacingFile::ReplacingFile(std::string utf8_final_path)
    : final_path_(std::move(utf8_final_path)),
      temporary_(TemporaryBeside(final_path_)),
      temporary_path_(temporary_.path().string()) {}

void ReplacingFile::Commit() {
  if (!temporary_.put_in_place(final_path_, platform::FinalMode::kAsNewFile))
    throw FileNotCreatedError(final_path_);
}

void ReplaceFileContents(const std::string& utf8_path, std::string_view bytes) {
  if (const auto replaced = platform::replace_file(utf8_path, bytes, platform::FinalMode::kAsNewFile); !replaced)
    ThrowWriteFailure(utf8_path, replaced.error());
}

bool WriteWholeFile(const std::string& utf8_path, std::string_view bytes) {
  try {
    ReplaceFileContents(utf8_path, bytes);
    return true;
  } catch (const DesktopException&) {
    return false;
  }
}

}  // namespace deskmill
