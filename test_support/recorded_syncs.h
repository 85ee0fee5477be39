#pragma once

// Every call of the test program that changes what is on the disk (an fsync, a rename,
// a link, a removal, a cut), recorded while a RecordedSyncs lives, and made to fail or
// to end the program on demand: the program's own fsync, rename, renameat2, linkat,
// unlink and ftruncate (recorded_syncs_hooks.h, included in one source of the program)
// come before the C library's, so the code under test calls those, which record what
// they change and then change it.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

namespace test_support {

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

// A change of the disk: a sync, or a change of a folder's entries or of a file's length.
enum class StepKind { kSync, kRename, kLink, kRemove, kCut };

struct Step {
  StepKind kind;
  // The synced or cut file or folder; for a change of entries, each folder it changes.
  std::vector<Sync> touched;
  // False for a call that the system refused, which changed nothing.
  bool made = true;
};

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
    std::vector<Sync> synced;
    for (const Step& step : steps_)
      if (step.kind == StepKind::kSync) synced.push_back(step.touched.front());
    return synced;
  }
  std::vector<Step> steps() const {
    const std::lock_guard lock(mutex());
    return steps_;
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
  // The changes of entries in `folders`, and the cuts of files, that no later sync of
  // that folder or file made durable.
  std::vector<Step> unsynced_changes(const std::vector<Sync>& folders) const {
    const std::vector<Step> all = steps();
    std::vector<Step> unsynced;
    for (auto step = all.begin(); step != all.end(); ++step) {
      if (step->kind == StepKind::kSync || !step->made) continue;
      for (const Sync& touched : step->touched) {
        if (touched.folder && std::find(folders.begin(), folders.end(), touched) == folders.end()) continue;
        const bool synced = std::any_of(step + 1, all.end(), [&](const Step& later) {
          return later.kind == StepKind::kSync && later.touched.front() == touched;
        });
        if (!synced) unsynced.push_back({step->kind, {touched}, true});
      }
    }
    return unsynced;
  }
  // From now on, an fsync of a regular file fails with `error` without syncing.
  void fail_files_with(int error) {
    const std::lock_guard lock(mutex());
    file_error_ = error;
  }
  // The `number`th step from now (1 for the next) fails with `error` without changing
  // anything; with no error, the program is killed (SIGKILL) just before that step.
  void stop_at(std::size_t number, std::optional<int> error) {
    const std::lock_guard lock(mutex());
    stop_ = Stop{steps_.size() + number, error};
  }

  // A step of the program about to be made: false, with errno set, for one that is to
  // fail instead.
  static bool record(StepKind kind, std::vector<Sync> touched, bool regular_file_sync = false) {
    const std::lock_guard lock(mutex());
    RecordedSyncs* const recorder = current();
    if (recorder == nullptr) return true;
    if (regular_file_sync && recorder->file_error_) {
      errno = *recorder->file_error_;
      return false;
    }
    recorder->steps_.push_back({kind, std::move(touched), true});
    if (!recorder->stop_ || recorder->stop_->at != recorder->steps_.size()) return true;
    if (!recorder->stop_->error) ::kill(::getpid(), SIGKILL);
    errno = *recorder->stop_->error;
    return false;
  }

  // The system call of the last step recorded, which returned `result`.
  static int made(long result) {
    const std::lock_guard lock(mutex());
    if (RecordedSyncs* const recorder = current(); recorder && result < 0 && !recorder->steps_.empty())
      recorder->steps_.back().made = false;
    return static_cast<int>(result);
  }

 private:
  struct Stop {
    std::size_t at;
    std::optional<int> error;
  };
  static std::mutex& mutex() {
    static std::mutex shared;
    return shared;
  }
  static RecordedSyncs*& current() {
    static RecordedSyncs* recorder = nullptr;
    return recorder;
  }

  std::vector<Step> steps_;
  std::optional<int> file_error_;
  std::optional<Stop> stop_;
};

// The folder that holds `path`, as a sync of it records it.
inline Sync folder_holding(const char* path) {
  return sync_of(std::filesystem::path(path).has_parent_path() ? std::filesystem::path(path).parent_path()
                                                                 : std::filesystem::path("."));
}

}  // namespace test_support
