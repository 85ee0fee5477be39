/*
 * Wraps write, sendfile and close so that interrupted and partial transfers go on and only real
 * failures come back as IoError.
 */
#include "platform/src/fd_io.h"

#include <sys/sendfile.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

support::IoResult<void> write_all(const UniqueFd& fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(fd.get(), bytes.data(), bytes.size());
    if (count >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(count));
    } else if (errno != EINTR) {
      return support::IoError::from_errno(errno);
    }
  }
  return {};
}

support::IoResult<void> copy_content(int from, int to) {
  off_t offset = 0;
  while (true) {
    // With an offset given, sendfile reads `from` at that offset and advances it, not the file's
    // own position; 0 bytes copied means the end.
    const ssize_t count = ::sendfile(to, from, &offset, std::size_t{1} << 30);
    if (count == 0) return {};
    if (count < 0 && errno != EINTR) return support::IoError::from_errno(errno);
  }
}

support::IoResult<void> close_checked(UniqueFd& fd) {
  // Released first, so the UniqueFd never closes it a second time.
  if (::close(fd.release()) != 0) return support::IoError::from_errno(errno);
  return {};
}

}  // namespace platform
