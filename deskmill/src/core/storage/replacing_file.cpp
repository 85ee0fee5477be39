#include "deskmill/src/core/storage/replacing_file.h"

#include "cosforge/src/errors.h"
#include "deskmill/src/core/app/exceptions.h"
#include "support/src/io_error.h"

namespace deskmill {
namespace {

[[noreturn]] void ThrowWriteFailure(const std::string& utf8_path, const support::IoError& error) {
  throw WhatException("Could not write " + utf8_path + ": " + error.text());
}

platform::TemporarySibling TemporaryBeside(const std::string& utf8_final_path) {
  support::IoResult<platform::TemporarySibling> made = platform::TemporarySibling::beside(utf8_final_path);
  if (!made) throw Cos::FileOpenFailedError(utf8_final_path);
  return std::move(made).value();
}

}  // namespace

ReplacingFile::ReplacingFile(std::string utf8_final_path)
    : final_path_(std::move(utf8_final_path)),
      temporary_(TemporaryBeside(final_path_)),
      temporary_path_(temporary_.path().string()) {}

void ReplacingFile::Commit() {
  if (!temporary_.rename_to(final_path_, platform::FinalMode::kAsNewFile)) throw Cos::FileOpenFailedError(final_path_);
}

void ReplaceFileContents(const std::string& utf8_path, std::string_view bytes) {
  support::IoResult<platform::TemporarySibling> file = platform::TemporarySibling::beside(utf8_path);
  if (!file) ThrowWriteFailure(utf8_path, file.error());
  if (const auto written = file->write(bytes); !written) ThrowWriteFailure(utf8_path, written.error());
  if (const auto renamed = file->rename_to(utf8_path, platform::FinalMode::kAsNewFile); !renamed)
    ThrowWriteFailure(utf8_path, renamed.error());
}

bool WriteWholeFile(const std::string& utf8_path, std::string_view bytes) {
  try {
    ReplaceFileContents(utf8_path, bytes);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace deskmill
