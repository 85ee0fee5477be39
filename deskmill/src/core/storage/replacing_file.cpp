#include "deskmill/src/core/storage/replacing_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <vector>

#include "cosforge/src/errors.h"
#include "platform/src/fd_io.h"
#include "platform/src/unique_fd.h"
#include "support/src/io_error.h"

namespace deskmill {
namespace {

// The process's file-creation mask as the kernel reports it; reading it this way does
// not change it under other threads as umask() would.
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  }
  return 022;
}

[[noreturn]] void ThrowWriteFailure(const std::string& utf8_path, const support::IoError& error) {
  throw std::runtime_error("Could not write " + utf8_path + ": " + error.text());
}

}  // namespace

ReplacingFile::ReplacingFile(std::string utf8_final_path) : final_path_(std::move(utf8_final_path)) {
  if (final_path_.find('\0') != std::string::npos) throw Cos::FileOpenFailedError(final_path_);
  const std::size_t slash = final_path_.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : final_path_.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? final_path_ : final_path_.substr(slash + 1);
  std::string pattern = folder + "." + name + ".XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  // mkstemp creates with O_EXCL and mode 0600.
  const int descriptor = ::mkostemp(buffer.data(), O_CLOEXEC);
  if (descriptor < 0) throw Cos::FileOpenFailedError(final_path_);
  ::close(descriptor);
  temporary_path_.assign(buffer.data());
}

ReplacingFile::~ReplacingFile() {
  if (!committed_) std::remove(temporary_path_.c_str());
}

void ReplacingFile::Commit() {
  if (::chmod(temporary_path_.c_str(), 0666 & ~CurrentUmask()) != 0 ||
      ::rename(temporary_path_.c_str(), final_path_.c_str()) != 0) {
    throw Cos::FileOpenFailedError(final_path_);
  }
  committed_ = true;
}

void ReplaceFileContents(const std::string& utf8_path, std::string_view bytes) {
  std::optional<ReplacingFile> made;
  try {
    made.emplace(utf8_path);
  } catch (const Cos::FileOpenFailedError&) {
    // The system's reason (a folder the user may not change, a full disk) tells the user
    // what to do; the bare failure would not.
    ThrowWriteFailure(utf8_path, support::IoError::from_errno(errno));
  }
  ReplacingFile& file = *made;
  platform::UniqueFd descriptor(::open(file.temporaryPath().c_str(), O_WRONLY | O_CLOEXEC));
  if (descriptor.get() < 0) ThrowWriteFailure(utf8_path, support::IoError::from_errno(errno));
  if (const auto written = platform::write_all(descriptor, bytes); !written) ThrowWriteFailure(utf8_path, written.error());
  // A full disk may show only when the data reaches it.
  if (::fsync(descriptor.get()) != 0) ThrowWriteFailure(utf8_path, support::IoError::from_errno(errno));
  if (const auto closed = platform::close_checked(descriptor); !closed) ThrowWriteFailure(utf8_path, closed.error());
  try {
    file.Commit();
  } catch (const Cos::FileOpenFailedError&) {
    ThrowWriteFailure(utf8_path, support::IoError::from_errno(errno));
  }
}

bool WriteWholeFile(const std::string& utf8_path, std::string_view bytes) {
  try {
    ReplaceFileContents(utf8_path, bytes);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace deskmill
