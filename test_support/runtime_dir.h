#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "test_support/scoped_env.h"

namespace test_support {

// A fresh runtime folder for the test, set as XDG_RUNTIME_DIR while it lives.
class RuntimeDir {
 public:
  explicit RuntimeDir(const std::string& stem = "pipe-test")
      : dir_(std::filesystem::temp_directory_path() / (stem + "-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  ~RuntimeDir() { std::filesystem::remove_all(dir_); }
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
  ScopedEnv variable_{"XDG_RUNTIME_DIR", dir_.string()};
};

}  // namespace test_support
