#include "pdfkiln/src/io/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace pdfkiln {

using support::IoError;
using support::IoKind;

namespace {

IoError invalid_seek() {
  return IoError::with_kind(IoKind::InvalidInput, "invalid seek to a negative or overflowing position");
}

// A document is a regular file. Anything else under its name (a named pipe, a device, a
// socket or a folder) is refused before a byte is read: opening a pipe for reading
// waits for a writer, and reading one or a device for data that may never come, with
// no end, which would hold the one-threaded server for good. The open itself does not
// wait, and the file checked is the one opened, so a name given to a pipe meanwhile
// cannot slip past.
IoResult<void> keep_regular_file(int fd, const std::filesystem::path& path) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return IoError::from_errno(errno);
  if (!S_ISREG(status.st_mode))
    return IoError::with_kind(IoKind::Other, path.string() + " is not a regular file (a named pipe, a device, a "
                                                             "socket or a folder), which is neither read nor written");
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return IoError::from_errno(errno);
  return {};
}

}  // namespace

IoResult<std::unique_ptr<File>> File::open(const std::filesystem::path& path, OpenMode mode) {
  int flags = O_CLOEXEC | O_NONBLOCK;
  switch (mode) {
    case OpenMode::ReadOnly:
      flags |= O_RDONLY;
      break;
    case OpenMode::ReadWrite:
      flags |= O_RDWR;
      break;
    case OpenMode::CreateNew:
      flags |= O_RDWR | O_CREAT | O_EXCL;
      break;
  }
  int fd = -1;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return IoError::from_errno(errno);
  std::unique_ptr<File> file(new File(fd));
  TRY(keep_regular_file(fd, path));
  return file;
}

File::~File() { ::close(fd_); }

IoResult<std::size_t> File::read(std::span<std::uint8_t> out) {
  while (true) {
    const ssize_t count = ::read(fd_, out.data(), out.size());
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno != EINTR) return IoError::from_errno(errno);
  }
}

IoResult<void> File::seek(std::uint64_t offset) {
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return invalid_seek();
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return IoError::from_errno(errno);
  return {};
}

IoResult<std::uint64_t> File::position() {
  const off_t position = ::lseek(fd_, 0, SEEK_CUR);
  if (position < 0) return IoError::from_errno(errno);
  return static_cast<std::uint64_t>(position);
}

IoResult<std::uint64_t> File::seek_end() {
  const off_t position = ::lseek(fd_, 0, SEEK_END);
  if (position < 0) return IoError::from_errno(errno);
  return static_cast<std::uint64_t>(position);
}

IoResult<void> File::set_len(std::uint64_t length) {
  if (length > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return invalid_seek();
  while (::ftruncate(fd_, static_cast<off_t>(length)) < 0) {
    if (errno != EINTR) return IoError::from_errno(errno);
  }
  return {};
}

IoResult<void> File::sync_all() {
  while (::fsync(fd_) < 0) {
    if (errno != EINTR) return IoError::from_errno(errno);
  }
  return {};
}

IoResult<std::size_t> File::write(std::span<const std::uint8_t> bytes) {
  while (true) {
    const ssize_t count = ::write(fd_, bytes.data(), bytes.size());
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno == EINTR) continue;
    // Linux refuses a write to a descriptor opened for reading with EBADF, which is what
    // the file's permissions come down to here: the user is told so, and saving falls
    // back to a copy exactly when a write is refused for lack of permission.
    return IoError::from_errno(errno == EBADF ? EACCES : errno);
  }
}

}  // namespace pdfkiln
