/*
 * Tracks label sheets written to the temporary folder with one inotify descriptor and a one-shot
 * open watch per sheet, and at destruction removes only those a viewer opened. Keep records each
 * sheet with its device and inode; the destructor drains the pending open events into the list,
 * then unlinks each opened sheet whose path still leads to that same file. A mutex guards the list
 * because Keep may run on any thread. When inotify cannot start, Keep records nothing and no sheet
 * is removed.
 */
#include "deskmill/src/core/labels/temporary_sheets.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "support/src/log.h"

namespace deskmill {
namespace {

constexpr std::string_view kLogTarget = "deskmill::labels";

std::string ErrnoText() { return std::generic_category().message(errno); }

}  // namespace

TemporarySheets::TemporarySheets() : watcher_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  if (watcher_.get() < 0)
    support::log_warn(kLogTarget, "label sheets cannot be watched and stay in the temporary folder: {}", ErrnoText());
}

TemporarySheets::~TemporarySheets() {
  const std::lock_guard lock(mutex_);
  ReadOpenings();
  for (const Sheet& sheet : sheets_) {
    struct stat now {};
    // lstat, not stat: a symbolic link placed at the path has its own inode, so it fails the match
    // and neither it nor its target is removed.
    if (!sheet.opened || ::lstat(sheet.path.c_str(), &now) != 0 || now.st_dev != sheet.device ||
        now.st_ino != sheet.inode)
      continue;
    if (::unlink(sheet.path.c_str()) == 0)
      support::log_info(kLogTarget, "the label sheet {} was removed", sheet.path.string());
    else
      support::log_warn(kLogTarget, "the label sheet {} could not be removed: {}", sheet.path.string(), ErrnoText());
  }
}

void TemporarySheets::Keep(const std::filesystem::path& path) {
  if (watcher_.get() < 0) return;
  struct stat written {};
  if (::stat(path.c_str(), &written) != 0) return;
  const std::lock_guard lock(mutex_);
  // One event at most: a viewer that opens the sheet again and again fills no queue.
  const int watch = ::inotify_add_watch(watcher_.get(), path.c_str(), IN_OPEN | IN_ONESHOT);
  if (watch < 0) {
    support::log_warn(kLogTarget, "the label sheet {} cannot be watched and stays: {}", path.string(), ErrnoText());
    return;
  }
  sheets_.push_back({path, watch, written.st_dev, written.st_ino});
}

void TemporarySheets::ReadOpenings() {
  if (watcher_.get() < 0) return;
  alignas(inotify_event) std::array<char, 4096> buffer{};
  for (;;) {
    const ssize_t got = ::read(watcher_.get(), buffer.data(), buffer.size());
    // The descriptor is non-blocking, so an empty queue ends the loop with -1 instead of waiting
    // for an event.
    if (got <= 0) return;
    for (ssize_t at = 0; at < got;) {
      inotify_event event{};
      std::memcpy(&event, buffer.data() + at, sizeof event);
      at += static_cast<ssize_t>(sizeof event + event.len);
      if ((event.mask & IN_OPEN) == 0) continue;
      const int watch = event.wd;
      const auto sheet = std::find_if(sheets_.begin(), sheets_.end(), [watch](const Sheet& s) { return s.watch == watch; });
      if (sheet != sheets_.end()) sheet->opened = true;
    }
  }
}

}  // namespace deskmill
