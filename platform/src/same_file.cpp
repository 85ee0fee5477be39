#include "platform/src/same_file.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/src/unique_fd.h"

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
  // Opened rather than looked up: a network file system answers an open from its server
  // (NFS version 4 by the name itself), where a look-up may answer from a cache that has
  // not yet seen another machine's rename.
  const UniqueFd named(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat held {};
  struct stat named_status {};
  return named.get() >= 0 && ::fstat(fd, &held) == 0 && ::fstat(named.get(), &named_status) == 0 &&
         same_file(held, named_status);
}

}  // namespace platform
