#include "platform/src/folder_entries.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/src/unique_fd.h"

namespace platform {

support::IoResult<void> rename_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno != EINVAL || ::rename(from.c_str(), to.c_str()) != 0) return support::IoError::from_errno(errno);
  return {};
}

support::IoResult<void> sync_folder(const std::filesystem::path& folder) {
  const UniqueFd opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (opened.get() < 0) return support::IoError::from_errno(errno);
  if (::fsync(opened.get()) != 0 && errno != EINVAL) return support::IoError::from_errno(errno);
  return {};
}

std::filesystem::path folder_of(const std::filesystem::path& path) {
  return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

support::IoResult<std::filesystem::path> followed_links(const std::filesystem::path& path) {
  // As many links as the system follows itself before it gives up with ELOOP.
  constexpr int kMostLinks = 40;
  std::filesystem::path entry = path;
  for (int links = 0; links <= kMostLinks; ++links) {
    struct stat status {};
    if (::lstat(entry.c_str(), &status) != 0) return support::IoError::from_errno(errno);
    if (!S_ISLNK(status.st_mode)) return entry;
    std::error_code failure;
    const std::filesystem::path target = std::filesystem::read_symlink(entry, failure);
    if (failure) return support::IoError::from_errno(failure.value());
    entry = target.is_absolute() ? target : folder_of(entry) / target;
  }
  return support::IoError::from_errno(ELOOP);
}

}  // namespace platform
