#include "platform/src/in_place_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/src/fd_io.h"
#include "platform/src/unique_fd.h"

namespace platform {

support::IoResult<void> copy_in_place(int from, const std::filesystem::path& target) {
  struct stat source {};
  if (::fstat(from, &source) != 0) return support::IoError::from_errno(errno);
  // Not blocking, as a name may have been given to a pipe meanwhile.
  UniqueFd file(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) return support::IoError::from_errno(errno);
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return support::IoError::from_errno(errno);
  if (!S_ISREG(status.st_mode)) return support::IoError::from_errno(EINVAL);
  TRY(copy_content(from, file.get()));
  // The old content may run past the new.
  if (::ftruncate(file.get(), source.st_size) != 0 || ::fsync(file.get()) != 0)
    return support::IoError::from_errno(errno);
  return close_checked(file);
}

}  // namespace platform
