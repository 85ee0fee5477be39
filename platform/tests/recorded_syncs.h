#pragma once

// Every fsync the test program makes, recorded while a RecordedSyncs lives, and made to
// fail on demand: the program's own fsync comes before the C library's, so the code
// under test calls this one, which records what it syncs and then syncs it. Include
// this in one source of a test program only.

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

namespace platform::testing {

struct Sync {
  ino_t inode;
  bool folder;
  friend bool operator==(const Sync&, const Sync&) = default;
};

inline Sync sync_of(const std::filesystem::path& path) {
  struct stat status {};
  ::stat(path.c_str(), &status);
  return {status.st_ino, S_ISDIR(status.st_mode)};
}

class RecordedSyncs {
 public:
  RecordedSyncs() {
    const std::lock_guard lock(mutex());
    current() = this;
  }
  ~RecordedSyncs() {
    const std::lock_guard lock(mutex());
    current() = nullptr;
  }
  RecordedSyncs(const RecordedSyncs&) = delete;
  RecordedSyncs& operator=(const RecordedSyncs&) = delete;

  std::vector<Sync> syncs() const {
    const std::lock_guard lock(mutex());
    return syncs_;
  }
  // Whether `wanted` was synced, in this order, among the rest.
  bool synced_in_order(const std::vector<Sync>& wanted) const {
    const std::vector<Sync> all = syncs();
    auto at = all.begin();
    for (const Sync& sync : wanted) {
      at = std::find(at, all.end(), sync);
      if (at == all.end()) return false;
      ++at;
    }
    return true;
  }
  // From now on, an fsync of a regular file fails with `error` without syncing.
  void fail_files_with(int error) {
    const std::lock_guard lock(mutex());
    file_error_ = error;
  }

  // The fsync of the program.
  static int record(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) == 0) {
      const std::lock_guard lock(mutex());
      if (RecordedSyncs* const recorder = current()) {
        if (recorder->file_error_ && S_ISREG(status.st_mode)) {
          errno = *recorder->file_error_;
          return -1;
        }
        recorder->syncs_.push_back({status.st_ino, S_ISDIR(status.st_mode)});
      }
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
  }

 private:
  static std::mutex& mutex() {
    static std::mutex shared;
    return shared;
  }
  static RecordedSyncs*& current() {
    static RecordedSyncs* recorder = nullptr;
    return recorder;
  }

  std::vector<Sync> syncs_;
  std::optional<int> file_error_;
};

}  // namespace platform::testing

extern "C" int fsync(int fd) { return platform::testing::RecordedSyncs::record(fd); }
