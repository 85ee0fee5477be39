#pragma once

#include <string>
#include <string_view>

#include "deskmill/src/core/app/exceptions.h"
#include "platform/src/temporary_sibling.h"

namespace deskmill {

// A file that could not be created beside its final name or put in place there; the
// text names its final path, as the sheet's own writer names a file it cannot open.
class FileNotCreatedError : public DesktopError<ErrorKind::kFile> {
 public:
  explicit FileNotCreatedError(const std::string& utf8_path);
};

// A file that another writer (the label sheet's) fills through a temporary path and that
// takes its final name only once complete and synced, as a platform::TemporarySibling
// does; the temporary file is removed unless committed.
class ReplacingFile {
 public:
  // Creates the temporary file (exclusively, readable by its owner only).
  // FileNotCreatedError when that is not possible.
  explicit ReplacingFile(std::string utf8_final_path);
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  const std::string& temporaryPath() const { return temporary_path_; }

  // Gives the file the mode of a newly created file and puts it at the final name.
  // FileNotCreatedError on failure.
  void Commit();

 private:
  std::string final_path_;
  platform::TemporarySibling temporary_;
  std::string temporary_path_;
};

// Makes `bytes` the whole content of the file at `utf8_path` through a ReplacingFile,
// synced to the disk before it takes the final name, so that neither a crash nor a full
// disk leaves a shortened file there. WhatException with the final path and the
// system's reason when it cannot be made, written or renamed.
void ReplaceFileContents(const std::string& utf8_path, std::string_view bytes);
// The same, for callers that only need to know whether the file is complete under its
// name; nothing is left behind when it is not.
bool WriteWholeFile(const std::string& utf8_path, std::string_view bytes);

}  // namespace deskmill
