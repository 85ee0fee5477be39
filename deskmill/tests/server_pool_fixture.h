#pragma once

// A scratch world for server pool tests: private runtime and data folders, the server
// program of the test's choice, and views of this process's children through /proc.

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "deskmill/src/core/pool/os_string_text.h"
#include "deskmill/src/core/pool/server_pool.h"
#include "deskmill/tests/idle_server.h"
#include "platform/src/process.h"
#include "test_support/scoped_env.h"

namespace deskmill::testing {

namespace fs = std::filesystem;

using test_support::ScopedEnv;

inline std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A child of this process as /proc shows it.
struct ChildProcessInfo {
  pid_t pid;
  char state;  // 'Z' for a zombie
};

struct ProcessStat {
  char state = 0;
  pid_t parent = 0;
};

// The state and parent of the process behind a /proc entry, when it is one.
inline std::optional<ProcessStat> ReadProcessStat(const fs::path& entry) {
  const std::string stat = ReadText(entry / "stat");
  // "pid (comm) state ppid ...": the command may hold blanks and parentheses.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream rest(stat.substr(close + 1));
  ProcessStat read;
  rest >> read.state >> read.parent;
  return read;
}

inline std::vector<ChildProcessInfo> ChildrenOfThisProcess() {
  std::vector<ChildProcessInfo> children;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::optional<ProcessStat> stat = ReadProcessStat(entry.path());
    if (stat && stat->parent == ::getpid()) children.push_back({static_cast<pid_t>(std::stoi(name)), stat->state});
  }
  return children;
}

inline bool ProcessExists(pid_t pid) { return fs::exists("/proc/" + std::to_string(pid)); }

// Whether a process started by one of this process's children runs: ImageMagick at
// work for a server.
inline bool GrandchildRuns() {
  std::vector<pid_t> children;
  for (const ChildProcessInfo& child : ChildrenOfThisProcess()) children.push_back(child.pid);
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    const std::optional<ProcessStat> stat = ReadProcessStat(entry.path());
    if (stat && std::find(children.begin(), children.end(), stat->parent) != children.end()) return true;
  }
  return false;
}

// A scan of `pages` letter-size grey pages, which a server takes seconds to stamp;
// false when ImageMagick cannot make it here.
inline bool MakeScan(const fs::path& path, int pages) {
  const platform::Command make{"/usr/bin/convert",
                               {"-size", "1700x2200", "pattern:checkerboard", "-colorspace", "Gray", "-duplicate",
                                std::to_string(pages - 1), "-compress", "lzw", path.string()},
                               platform::Environment::of_current_process()};
  const support::IoResult<platform::CompletedProcess> made = platform::run_capturing_output(make);
  return made.ok() && made.value().success();
}

// Polls `done` until it holds or the bound passes; the bound only proves that nothing
// hangs, it times nothing.
template <class Predicate>
bool Eventually(Predicate done, std::chrono::seconds bound = std::chrono::seconds(60)) {
  const auto until = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

class PoolWorld {
 public:
  explicit PoolWorld(const std::optional<std::string>& program)
      : root_(fs::temp_directory_path() / ("pool-test-" + std::to_string(::getpid()))),
        runtime_("XDG_RUNTIME_DIR", Made(root_ / "runtime")),
        data_("XDG_DATA_HOME", Made(root_ / "data")),
        record_("FAKEMILL_RECORD", Made(root_ / "record")),
        program_("PAGEMILL_EXE", program) {}
  ~PoolWorld() { fs::remove_all(root_); }
  PoolWorld(const PoolWorld&) = delete;
  PoolWorld& operator=(const PoolWorld&) = delete;

  fs::path root() const { return root_; }
  fs::path records() const { return root_ / "record"; }
  fs::path sockets() const { return root_ / "runtime" / "numbrell"; }

  // What each fakemill recorded, by its process id.
  std::map<pid_t, std::vector<std::string>> Recorded() const {
    std::map<pid_t, std::vector<std::string>> recorded;
    for (const fs::directory_entry& entry : fs::directory_iterator(records()))
      recorded[std::stoi(entry.path().stem().string())] = Lines(ReadText(entry.path()));
    return recorded;
  }
  // The fakemill that recorded a line.
  std::optional<pid_t> ServerThatRecorded(const std::string& line) const {
    for (const auto& [pid, lines] : Recorded())
      for (const std::string& recorded : lines)
        if (recorded == line) return pid;
    return std::nullopt;
  }

 private:
  static std::string Made(const fs::path& folder) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all);
    return folder.string();
  }

  fs::path root_;
  ScopedEnv runtime_;
  ScopedEnv data_;
  ScopedEnv record_;
  ScopedEnv program_;
};

inline numbrell::RequestWrapper CountRequest(const std::string& path) {
  numbrell::RequestWrapper request;
  request.set_uri("/nbl/countpages");
  *request.mutable_count_pages()->mutable_file_path() = OsStringFromUtf8(path);
  return request;
}

// Leases every server once they have all connected: leases 1 to count on a new pool.
inline std::vector<LeaseId> LeaseAll(ServerPool& pool, std::size_t count) {
  std::vector<LeaseId> leases;
  for (std::size_t i = 0; i < count; ++i) leases.push_back(AcquireWaiting(pool, nullptr));
  return leases;
}

}  // namespace deskmill::testing
