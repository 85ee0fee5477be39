/*
 * Builds a FileVersion from one stat or fstat call, so identity, size and modification time all
 * come from the same moment.
 */
#include "platform/src/file_version.h"

#include <cerrno>

namespace platform {

namespace {

FileVersion version_of_status(const struct stat& status) {
  // The size and time fields are cast to the struct's fixed-width types.
  return FileVersion{identity_of(status), static_cast<std::uint64_t>(status.st_size),
                     static_cast<std::int64_t>(status.st_mtim.tv_sec),
                     static_cast<std::int64_t>(status.st_mtim.tv_nsec)};
}

}  // namespace

support::IoResult<FileVersion> version_of(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return support::IoError::from_errno(errno);
  return version_of_status(status);
}

support::IoResult<FileVersion> version_of(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return support::IoError::from_errno(errno);
  return version_of_status(status);
}

}  // namespace platform
