/*
 * Locks files through a duplicate descriptor of their own: whole-file flock or one far byte with
 * open file description fcntl locks. open_locked opens, duplicates and locks, then checks with
 * still_named_by that the path still leads to the locked file, and starts over until it does.
 */
#include "platform/src/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "platform/src/same_file.h"

namespace platform {
namespace {

// Far beyond the length any file reaches, yet within what every file system that keeps
// byte locks takes for an offset.
constexpr off_t kFarByte = off_t{1} << 62;

// Goes on after EINTR. F_OFD_SETLKW waits for a conflicting lock; F_OFD_SETLK, used for unlocking,
// does not wait.
support::IoResult<void> set_far_byte_lock(int fd, short type, int command) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = kFarByte;
  lock.l_len = 1;
  while (::fcntl(fd, command, &lock) != 0)
    if (errno != EINTR) return support::IoError::from_errno(errno);
  return {};
}

}  // namespace

support::IoResult<void> lock_file(const UniqueFd& fd, int operation) {
  while (::flock(fd.get(), operation) != 0)
    if (errno != EINTR) return support::IoError::from_errno(errno);
  return {};
}

support::IoResult<LockHandle> LockHandle::of(int fd, LockRange range) {
  // A new descriptor of the same open file, closed across exec, so a lock taken through it is the
  // open file's lock.
  UniqueFd duplicate(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
  if (duplicate.get() < 0) return support::IoError::from_errno(errno);
  return LockHandle(std::move(duplicate), range);
}

support::IoResult<void> LockHandle::lock(LockKind kind) {
  // A handle without a descriptor takes no lock and reports success.
  if (fd_.get() < 0) return {};
  if (range_ == LockRange::kWholeFile) return lock_file(fd_, kind == LockKind::kShared ? LOCK_SH : LOCK_EX);
  return set_far_byte_lock(fd_.get(), kind == LockKind::kShared ? F_RDLCK : F_WRLCK, F_OFD_SETLKW);
}

void LockHandle::unlock() {
  // Closing this descriptor alone would leave the lock to the open file while another
  // descriptor of it lives.
  if (fd_.get() < 0) return;
  if (range_ == LockRange::kWholeFile) {
    ::flock(fd_.get(), LOCK_UN);
  } else {
    (void)set_far_byte_lock(fd_.get(), F_UNLCK, F_OFD_SETLK);
  }
}

support::IoResult<LockHandle> open_locked(const std::filesystem::path& path, LockRange range, LockKind kind,
                                          const std::function<support::IoResult<int>()>& open) {
  while (true) {
    const int opened = TRY(open());
    LockHandle handle = TRY(LockHandle::of(opened, range));
    TRY(handle.lock(kind));
    // Otherwise the handle goes at the end of this pass, unlocking that file, and the loop opens
    // the file the path names now.
    if (still_named_by(handle.fd(), path)) return handle;
  }
}

bool keeps_no_locks(const support::IoError& error) {
  switch (error.os_errno) {
    case ENOLCK:
    case EOPNOTSUPP:
    case ENOSYS:
    case EINVAL:
    case EBADF:
      return true;
    default:
      return false;
  }
}

}  // namespace platform
