#include "platform/src/replaced_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/src/file_lock.h"
#include "platform/src/same_file.h"
#include "platform/src/temporary_sibling.h"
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

}  // namespace

IoResult<std::string> read_replaced_file(const std::filesystem::path& file) {
  auto fd = open_file(file, O_RDONLY);
  if (!fd) return std::move(fd).error();
  if (auto locked = lock_file(*fd, LOCK_SH); !locked) return std::move(locked).error();
  return read_all(*fd);
}

IoResult<void> update_replaced_file(const std::filesystem::path& file, const ReplacedFileChange& change) {
  while (true) {
    auto fd = open_file(file, O_RDONLY | O_CREAT);
    if (!fd) return std::move(fd).error();
    if (auto locked = lock_file(*fd, LOCK_EX); !locked) return std::move(locked).error();
    // The locked file may be one that another update renamed away while this one
    // waited for the lock; only the file the path names now counts.
    if (!still_named_by(fd->get(), file)) continue;
    auto current = read_all(*fd);
    if (!current) return std::move(current).error();
    const std::optional<std::string> replacement = change(*current);
    if (!replacement) return {};
    // The lock on `fd` is held until after the rename, when `fd` closes.
    return replace_file(file, *replacement, FinalMode::kAsItIs);
  }
}

}  // namespace platform
