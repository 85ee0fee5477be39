#include "platform/src/replaced_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/src/file_lock.h"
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
  UniqueFd fd;
  // The file locked is the one the path names once the lock is held, not one that
  // another update renamed away while this one waited for it.
  const auto open = [&]() -> IoResult<int> {
    fd = TRY(open_file(file, O_RDONLY | O_CREAT));
    return fd.get();
  };
  const LockHandle lock = TRY(open_locked(file, LockRange::kWholeFile, LockKind::kExclusive, open));
  auto current = read_all(fd);
  if (!current) return std::move(current).error();
  const std::optional<std::string> replacement = change(*current);
  if (!replacement) return {};
  // The lock is held until after the rename, when `lock` goes.
  return replace_file(file, *replacement, FinalMode::kAsItIs);
}

}  // namespace platform
