#pragma once

#include <filesystem>
#include <string_view>
#include <utility>

#include "platform/src/unique_fd.h"
#include "support/src/result.h"

namespace pagemill::magick {

// A new file of the private temporary folder, ".tmp" and six random characters,
// created exclusively (mode 0600), open for reading and writing and held for its life
// (platform::create_held_file). Its name goes with the object, so that none is left
// behind once its run is over; those of servers killed midway go when the next one is
// made.
class TempFile {
 public:
  static support::IoResult<TempFile> create();

  TempFile(TempFile&& other) noexcept : path_(std::exchange(other.path_, {})), file_(std::move(other.file_)) {}
  TempFile& operator=(TempFile&&) = delete;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile();

  const std::filesystem::path& path() const { return path_; }
  int fd() const { return file_.get(); }

  // Writes the text whole from the start.
  support::IoResult<void> write(std::string_view text) const;
  // Hands over the name and the open file; the object no longer removes the file.
  std::pair<std::filesystem::path, platform::UniqueFd> release() {
    return {std::exchange(path_, {}), std::move(file_)};
  }

 private:
  TempFile(std::filesystem::path path, platform::UniqueFd file) : path_(std::move(path)), file_(std::move(file)) {}
  std::filesystem::path path_;
  platform::UniqueFd file_;
};

}  // namespace pagemill::magick
