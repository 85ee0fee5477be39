/*
 * Gives a test its own empty folder, named from a stem and the process id, and points
 * XDG_RUNTIME_DIR at it for the object's lifetime; the destructor restores or unsets the previous
 * value and deletes the folder.
 */
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// A fresh runtime folder for the test, set as XDG_RUNTIME_DIR while it lives.
class RuntimeDir {
 public:
  explicit RuntimeDir(const std::string& stem = "pipe-test")
      : dir_(std::filesystem::temp_directory_path() / (stem + "-" + std::to_string(::getpid()))) {
    // Clears anything left under the same name by an earlier run with this process id.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) old_ = old;
    ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
  }
  ~RuntimeDir() {
    if (old_)
      ::setenv("XDG_RUNTIME_DIR", old_->c_str(), 1);
    else
      ::unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::remove_all(dir_);
  }
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
  std::optional<std::string> old_;
};

}  // namespace platform
