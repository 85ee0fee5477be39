#include "platform/src/replaced_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/src/fd_io.h"
#include "platform/src/same_file.h"
#include "platform/src/unique_fd.h"

namespace platform {
namespace {

using support::IoError;
using support::IoResult;

IoResult<UniqueFd> open_file(const std::filesystem::path& file, int flags) {
  while (true) {
    const int fd = ::open(file.c_str(), flags | O_CLOEXEC, 0600);
    if (fd >= 0) return UniqueFd(fd);
    if (errno != EINTR) return IoError::from_errno(errno);
  }
}

IoResult<void> lock(const UniqueFd& fd, int operation) {
  while (::flock(fd.get(), operation) != 0) {
    if (errno != EINTR) return IoError::from_errno(errno);
  }
  return {};
}

IoResult<std::string> read_all(const UniqueFd& fd) {
  std::string text;
  char buffer[8192];
  while (true) {
    const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
    if (count == 0) return text;
    if (count > 0) {
      text.append(buffer, static_cast<std::size_t>(count));
    } else if (errno != EINTR) {
      return IoError::from_errno(errno);
    }
  }
}

// The locked descriptor may belong to a file that another update renamed away while
// this one waited for the lock; only the file the path names now counts.
bool still_named_by(const UniqueFd& fd, const std::filesystem::path& file) {
  struct stat held {};
  struct stat named {};
  return ::fstat(fd.get(), &held) == 0 && ::stat(file.c_str(), &named) == 0 && same_file(held, named);
}

// A temporary file beside the target (so the rename stays on one file system), created
// exclusively with mode 0600, and removed again unless it was renamed into place.
class TemporaryFile {
 public:
  static IoResult<TemporaryFile> beside(const std::filesystem::path& file) {
    std::string name = file.string() + ".XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return IoError::from_errno(errno);
    return TemporaryFile(UniqueFd(fd), std::move(name));
  }
  TemporaryFile(TemporaryFile&&) = default;
  TemporaryFile& operator=(TemporaryFile&&) = delete;
  ~TemporaryFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }

  IoResult<void> write_and_rename_to(std::string_view text, const std::filesystem::path& file) {
    if (auto written = write_all(fd_, text); !written) return written;
    if (::fsync(fd_.get()) != 0) return IoError::from_errno(errno);
    if (auto closed = close_checked(fd_); !closed) return closed;
    if (::rename(path_.c_str(), file.c_str()) != 0) return IoError::from_errno(errno);
    path_.clear();
    return {};
  }

 private:
  TemporaryFile(UniqueFd fd, std::string path) : fd_(std::move(fd)), path_(std::move(path)) {}

  UniqueFd fd_;
  std::string path_;
};

}  // namespace

IoResult<std::string> read_replaced_file(const std::filesystem::path& file) {
  auto fd = open_file(file, O_RDONLY);
  if (!fd) return std::move(fd).error();
  if (auto locked = lock(*fd, LOCK_SH); !locked) return std::move(locked).error();
  return read_all(*fd);
}

IoResult<void> update_replaced_file(const std::filesystem::path& file, const ReplacedFileChange& change) {
  while (true) {
    auto fd = open_file(file, O_RDONLY | O_CREAT);
    if (!fd) return std::move(fd).error();
    if (auto locked = lock(*fd, LOCK_EX); !locked) return std::move(locked).error();
    if (!still_named_by(*fd, file)) continue;
    auto current = read_all(*fd);
    if (!current) return std::move(current).error();
    const std::optional<std::string> replacement = change(*current);
    if (!replacement) return {};
    auto temporary = TemporaryFile::beside(file);
    if (!temporary) return std::move(temporary).error();
    // The lock on `fd` is held until after the rename, when `fd` closes.
    return temporary->write_and_rename_to(*replacement, file);
  }
}

}  // namespace platform
