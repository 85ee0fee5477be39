#include "platform/src/file_lock.h"

#include <sys/file.h>

#include <cerrno>

namespace platform {

support::IoResult<void> lock_file(const UniqueFd& fd, int operation) {
  while (::flock(fd.get(), operation) != 0)
    if (errno != EINTR) return support::IoError::from_errno(errno);
  return {};
}

}  // namespace platform
