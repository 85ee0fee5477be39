#include "platform/src/temporary_sibling.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "platform/src/fd_io.h"

namespace platform {
namespace {

using support::IoError;
using support::IoResult;

// The process's file-creation mask as the kernel reports it; reading it this way does
// not change it under other threads as umask() would.
mode_t current_umask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  }
  return 022;
}

}  // namespace

IoResult<TemporarySibling> TemporarySibling::beside(const std::filesystem::path& target) {
  const std::string& native = target.native();
  if (native.find('\0') != std::string::npos) return IoError::from_errno(EINVAL);
  std::string pattern = (target.parent_path() / ("." + target.filename().native() + ".XXXXXX")).native();
  // mkostemp creates with O_EXCL and mode 0600.
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return IoError::from_errno(errno);
  return TemporarySibling(UniqueFd(fd), std::filesystem::path(std::move(pattern)));
}

TemporarySibling::TemporarySibling(TemporarySibling&& other) noexcept
    : fd_(std::move(other.fd_)), path_(std::move(other.path_)) {
  other.path_.clear();
}

TemporarySibling::~TemporarySibling() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

IoResult<void> TemporarySibling::write(std::string_view bytes) {
  if (auto written = write_all(fd_, bytes); !written) return written;
  if (::fsync(fd_.get()) != 0) return IoError::from_errno(errno);
  return close_checked(fd_);
}

IoResult<void> TemporarySibling::rename_to(const std::filesystem::path& target, FinalMode mode) {
  if (mode == FinalMode::kAsNewFile && ::chmod(path_.c_str(), 0666 & ~current_umask()) != 0)
    return IoError::from_errno(errno);
  if (::rename(path_.c_str(), target.c_str()) != 0) return IoError::from_errno(errno);
  path_.clear();
  return {};
}

}  // namespace platform
