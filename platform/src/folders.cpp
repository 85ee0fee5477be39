/*
 * Works out the per-user folders from environment variables, falling back to paths under the home
 * folder. The home folder is HOME when set and non-empty, else the home that the /etc/passwd text
 * gives the real user id, else "/". The data and config folders build on it, and documents_dir
 * reads the user-dirs file inside the config folder.
 */
#include "platform/src/folders.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>

#include "platform/src/passwd_home.h"
#include "platform/src/user_dirs.h"

namespace platform {
namespace {

// An XDG variable counts only when it holds an absolute path.
std::filesystem::path xdg_or(const char* variable, const std::filesystem::path& fallback) {
  // A relative or empty value falls back: XDG_DATA_HOME=data gives home_dir()/.local/share.
  if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') return value;
  return fallback;
}

// The whole text of a small file; empty when it cannot be read.
std::string text_of(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::ostringstream text;
  // A file that did not open yields no characters, so the text stays empty.
  text << file.rdbuf();
  return std::move(text).str();
}

}  // namespace

std::filesystem::path home_dir() {
  // An empty HOME counts as unset.
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') return home;
  return home_in_passwd(text_of("/etc/passwd"), getuid()).value_or("/");
}

std::filesystem::path local_app_data_dir() {
  return xdg_or("XDG_DATA_HOME", home_dir() / ".local" / "share");
}

std::filesystem::path product_data_dir() { return local_app_data_dir() / "TarnwickSoftware" / "Numbrell"; }

std::filesystem::path app_data_dir() { return xdg_or("XDG_CONFIG_HOME", home_dir() / ".config"); }

std::filesystem::path documents_dir() {
  const std::filesystem::path home = home_dir();
  return user_dir_in(text_of(app_data_dir() / "user-dirs.dirs"), "XDG_DOCUMENTS_DIR", home).value_or(home);
}

std::filesystem::path temp_dir() { return xdg_or("TMPDIR", "/tmp"); }

support::IoResult<void> create_dirs(const std::filesystem::path& dir) {
  std::error_code error;
  // An existing folder is no error.
  std::filesystem::create_directories(dir, error);
  if (error) return support::IoError::from_errno(error.value());
  return {};
}

}  // namespace platform
