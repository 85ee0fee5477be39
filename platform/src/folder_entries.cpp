#include "platform/src/folder_entries.h"

#include <fcntl.h>
#include <stdio.h>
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

}  // namespace platform
