#include "deskmill/src/core/pool/server_program.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "deskmill/src/core/app/exceptions.h"
#include "platform/src/folders.h"
#include "support/src/log.h"

namespace deskmill {
namespace {

constexpr std::string_view kServerProgramTarget = "deskmill::server_program";

// The servers append a few lines per document, run after run: past this size the log
// starts afresh and the one before is kept beside it as "pagemill.log.1".
constexpr off_t kServerLogLimit = off_t{4} << 20;

// Opens the log for appending, first moving it aside when it has grown past the limit.
// Servers start side by side: the one that moves the log holds a lock on it meanwhile,
// and one that finds another file under the name by then takes that file.
int OpenBoundedLog(const std::filesystem::path& log) {
  const int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW;
  const int fd = ::open(log.c_str(), flags, 0600);
  if (fd < 0) return fd;
  struct stat opened {};
  if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &opened) != 0 || opened.st_size < kServerLogLimit) {
    ::flock(fd, LOCK_UN);
    return fd;
  }
  struct stat named {};
  const bool still_named = ::lstat(log.c_str(), &named) == 0 && named.st_ino == opened.st_ino &&
                           named.st_dev == opened.st_dev;
  const std::filesystem::path kept = log.string() + ".1";
  const bool moved = still_named && ::rename(log.c_str(), kept.c_str()) == 0;
  ::flock(fd, LOCK_UN);
  if (!moved && still_named) return fd;  // it cannot be moved: it goes on growing rather than be lost
  ::close(fd);
  return ::open(log.c_str(), flags, 0600);
}

bool IsExecutableFile(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::filesystem::path FindServerProgram() {
  if (const char* configured = std::getenv("PAGEMILL_EXE"); configured != nullptr) return configured;
  const std::filesystem::path beside = platform::executable_dir() / "pagemill";
  std::error_code error;
  if (!platform::executable_dir().empty() && std::filesystem::exists(beside, error)) return beside;
  throw WhatException("Could not find pagemill.");
}

std::string FindMagickHome() {
  const std::filesystem::path own_folder = platform::executable_dir();
  // A folder named "magick" (the server's ImageMagick policy) may lie beside us too.
  if (!own_folder.empty() && IsExecutableFile(own_folder / "magick")) return own_folder.string();
  if (const char* configured = std::getenv("MAGICK_HOME"); configured != nullptr) return configured;
  if (IsExecutableFile("/usr/bin/magick") || IsExecutableFile("/usr/bin/convert")) return "/usr/bin";
  throw WhatException("MAGICK_HOME and magick not found.");
}

platform::Environment ServerEnvironment(const std::string& magick_home) {
  platform::Environment environment = platform::Environment::of_current_process();
  if (!magick_home.empty()) environment.set("MAGICK_HOME", magick_home);
  if (!environment.get("PAGEMILL_LOG")) environment.set("PAGEMILL_LOG", "info");
  return environment;
}

std::filesystem::path ServerLogFile() {
  return platform::product_data_dir() / "pagemill.log";
}

int OpenServerOutput() {
  const std::filesystem::path log = ServerLogFile();
  if (platform::create_dirs(log.parent_path()).ok()) {
    const int fd = OpenBoundedLog(log);
    if (fd >= 0) return fd;
  }
  support::log_warn(kServerProgramTarget, "cannot write {}; the servers' output is dropped", log.string());
  return ::open("/dev/null", O_WRONLY | O_CLOEXEC);
}

}  // namespace deskmill
