#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace pagemill::testing {

// The pagemill program run as a child, its standard output and error kept in files.
class Program {
 public:
  // `address_space_limit` (bytes, 0 for none) caps the child's memory, so that a test
  // can show that an allocation never happens.
  explicit Program(const std::vector<std::string>& arguments, rlim_t address_space_limit = 0)
      : dir_(std::filesystem::temp_directory_path() /
             ("pagemill-program-" + std::to_string(::getpid()) + "-" + std::to_string(next_id()))) {
    std::filesystem::create_directories(dir_);
    std::vector<std::string> argv_strings = {PAGEMILL_PROGRAM};
    argv_strings.insert(argv_strings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& s : argv_strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    const std::string out = (dir_ / "out").string();
    const std::string err = (dir_ / "err").string();
    pid_ = ::fork();
    if (pid_ == 0) {
      if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr)) ::_exit(127);
      if (address_space_limit != 0) {
        const rlimit limit{address_space_limit, address_space_limit};
        ::setrlimit(RLIMIT_AS, &limit);
      }
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  ~Program() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    std::filesystem::remove_all(dir_);
  }

  // The exit code; -1 when the child was ended by a signal.
  int wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    exited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string out() const { return read(dir_ / "out"); }
  std::string err() const { return read(dir_ / "err"); }

 private:
  static int next_id() {
    static int id = 0;
    return ++id;
  }
  static std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path dir_;
  pid_t pid_ = -1;
  bool exited_ = false;
};

// Waits until `path` exists (a server's socket). The bound is generous because a
// sanitized server under a fully parallel test run can take seconds to start; a healthy
// start returns within milliseconds.
inline bool wait_for(const std::filesystem::path& path) {
  for (int i = 0; i < 6000; ++i) {
    if (std::filesystem::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace pagemill::testing
