#include "platform/src/same_file.h"

#include <cerrno>

namespace platform {
namespace {

support::IoResult<struct stat> status_of(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return support::IoError::from_errno(errno);
  return status;
}

}  // namespace

FileIdentity identity_of(const struct stat& status) { return {status.st_dev, status.st_ino}; }

support::IoResult<FileIdentity> identity_of(const std::filesystem::path& path) {
  return identity_of(TRY(status_of(path)));
}

bool same_file(const struct stat& a, const struct stat& b) { return identity_of(a) == identity_of(b); }

support::IoResult<bool> same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  return TRY(identity_of(a)) == TRY(identity_of(b));
}

bool still_named_by(int fd, const std::filesystem::path& path) {
  struct stat held {};
  struct stat named {};
  return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && same_file(held, named);
}

}  // namespace platform
