#pragma once

#include <filesystem>
#include <functional>

#include "platform/src/unique_fd.h"
#include "support/src/result.h"

namespace platform {

// flock(2) with `operation` (LOCK_SH, LOCK_EX, with LOCK_NB or not), going on after an
// interrupted wait.
support::IoResult<void> lock_file(const UniqueFd& fd, int operation);

enum class LockKind { kShared, kExclusive };

// What a LockHandle locks. The whole file (flock(2)): how the settings store and our
// hidden files have always been locked. One byte far beyond the end of any file (an
// open file description lock, fcntl(2) F_OFD_SETLKW): how documents are, since no read
// or write ever reaches it, so that a network file system that holds reads and writes
// to the locks (SMB) never refuses those we make through other descriptors of the file,
// as ImageMagick's of an image. Either lock belongs to the open file, and the two never
// meet each other.
enum class LockRange { kWholeFile, kFarByte };

// A descriptor of its own of a file that another descriptor holds open, by which that
// file is locked against other processes. The lock belongs to the open file that the two
// descriptors share, so it holds whichever of them reads and writes, and once taken it
// lasts until this handle gives it up or goes, however soon the other descriptor
// closes. A handle made empty holds no file and locks nothing.
class LockHandle {
 public:
  // A duplicate of `fd`, sharing whatever lock its open file holds already.
  static support::IoResult<LockHandle> of(int fd, LockRange range);
  LockHandle() = default;
  LockHandle(LockHandle&&) noexcept = default;
  LockHandle& operator=(LockHandle&& other) noexcept {
    unlock();
    fd_ = std::move(other.fd_);
    range_ = other.range_;
    return *this;
  }
  ~LockHandle() { unlock(); }

  // Takes the lock as `kind` (a lock held already changes kind), waiting while another
  // open of the file holds one that excludes it. An exclusive lock on one byte needs a
  // file open for writing (EBADF).
  support::IoResult<void> lock(LockKind kind);
  // Gives the lock up; the handle keeps the file.
  void unlock();
  int fd() const { return fd_.get(); }

 private:
  LockHandle(UniqueFd fd, LockRange range) : fd_(std::move(fd)), range_(range) {}
  UniqueFd fd_;
  LockRange range_ = LockRange::kWholeFile;
};

// Opens the file that `path` names by `open`, which keeps what it opened and gives its
// descriptor, and locks that file as `kind`. When the file locked is no longer the one
// `path` names by then (another process put a new file in its place, or took the name
// away, while this one waited), `open` runs again for the file named now, as often as
// that happens, so that the lock is held on the file the name leads to.
support::IoResult<LockHandle> open_locked(const std::filesystem::path& path, LockRange range, LockKind kind,
                                          const std::function<support::IoResult<int>()>& open);

// Whether a lock failed because the file system keeps none for this file: a network
// folder without a lock service, a file system without such locks or with too short an
// offset for the far byte, or a file open for reading only that cannot be locked
// exclusively.
bool keeps_no_locks(const support::IoError& error);

}  // namespace platform
