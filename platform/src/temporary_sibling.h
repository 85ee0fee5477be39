#pragma once

// A file written under a hidden temporary name in the folder of its final name (so the
// rename stays on one file system) and renamed to that name only once complete: a crash
// or a failed write never leaves half a file under the final name, and a file already
// there stays until the new one replaces it. The temporary file is made exclusively,
// readable by its owner only, and removed unless it was renamed into place.

#include <filesystem>
#include <string_view>

#include "platform/src/unique_fd.h"
#include "support/src/result.h"

namespace platform {

// The mode the file has under its final name: kept private to its owner (a settings
// file), or that of a file the process creates anew (a document the user opens).
enum class FinalMode { kOwnerOnly, kAsNewFile };

class TemporarySibling {
 public:
  // ".NAME.XXXXXX" beside `target`. EINVAL for a name that holds a NUL character.
  static support::IoResult<TemporarySibling> beside(const std::filesystem::path& target);
  TemporarySibling(TemporarySibling&& other) noexcept;
  TemporarySibling& operator=(TemporarySibling&&) = delete;
  ~TemporarySibling();

  const std::filesystem::path& path() const { return path_; }

  // Writes `bytes` as the whole content, synced to the disk (a full disk may show only
  // then), and closes the file.
  support::IoResult<void> write(std::string_view bytes);
  // Gives the file its final mode and renames it over `target`.
  support::IoResult<void> rename_to(const std::filesystem::path& target, FinalMode mode);

 private:
  TemporarySibling(UniqueFd fd, std::filesystem::path path) : fd_(std::move(fd)), path_(std::move(path)) {}

  UniqueFd fd_;
  std::filesystem::path path_;
};

}  // namespace platform
