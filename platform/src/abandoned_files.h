#pragma once

// Files that a process keeps under a name of its own only while it works (a copy not yet
// in place, a script for a child process), held under a lock for as long as it is open,
// so that a process killed midway, whose locks went with it, leaves files that the next
// one can tell apart from those of a process still at work, and remove.

#include <filesystem>
#include <functional>
#include <string_view>

#include "platform/src/unique_fd.h"
#include "support/src/result.h"

namespace platform {

// Creates `path` exclusively (mode 0600), open for reading and writing and locked. EEXIST
// also when a sweep took the new file for abandoned and removed it before it was
// locked: either way the caller tries another name.
support::IoResult<UniqueFd> create_held_file(const std::filesystem::path& path);

// Removes the files of `folder` whose names `is_ours` accepts, that belong to this
// process's user and that no process holds. Failures are logged only.
void remove_abandoned_files(const std::filesystem::path& folder, const std::function<bool(std::string_view)>& is_ours);

}  // namespace platform
