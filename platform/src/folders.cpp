#include "platform/src/folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/src/user_dirs.h"

namespace platform {
namespace {

// An XDG variable counts only when it holds an absolute path.
std::filesystem::path xdg_or(const char* variable, const std::filesystem::path& fallback) {
  if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') return value;
  return fallback;
}

}  // namespace

std::filesystem::path home_dir() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') return home;
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr)
    return entry->pw_dir;
  return "/";
}

std::filesystem::path local_app_data_dir() {
  return xdg_or("XDG_DATA_HOME", home_dir() / ".local" / "share");
}

std::filesystem::path product_data_dir() { return local_app_data_dir() / "TarnwickSoftware" / "Numbrell"; }

std::filesystem::path app_data_dir() { return xdg_or("XDG_CONFIG_HOME", home_dir() / ".config"); }

std::filesystem::path documents_dir() {
  const std::filesystem::path home = home_dir();
  std::ifstream file(app_data_dir() / "user-dirs.dirs");
  std::ostringstream text;
  text << file.rdbuf();
  return user_dir_in(text.str(), "XDG_DOCUMENTS_DIR", home).value_or(home);
}

std::filesystem::path temp_dir() { return xdg_or("TMPDIR", "/tmp"); }

support::IoResult<void> create_dirs(const std::filesystem::path& dir) {
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) return support::IoError::from_errno(error.value());
  return {};
}

}  // namespace platform
