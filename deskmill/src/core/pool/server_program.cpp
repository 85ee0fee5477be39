#include "deskmill/src/core/pool/server_program.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "deskmill/src/core/app/exceptions.h"
#include "platform/src/folders.h"
#include "support/src/log.h"

namespace deskmill {
namespace {

constexpr std::string_view kLogTarget = "deskmill::server_program";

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
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) return fd;
  }
  support::log_warn(kLogTarget, "cannot write {}; the servers' output is dropped", log.string());
  return ::open("/dev/null", O_WRONLY | O_CLOEXEC);
}

}  // namespace deskmill
