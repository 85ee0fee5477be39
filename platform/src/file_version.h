#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>

#include "platform/src/same_file.h"
#include "support/src/result.h"

namespace platform {

// What tells a file from another one put under its name, and from itself after a
// change: its identity, length and modification time. A program that saves by rename
// gives the name another inode; one that appends or cuts changes the length and the
// time.
struct FileVersion {
  FileIdentity identity;
  std::uint64_t size = 0;
  std::int64_t modified_seconds = 0;
  std::int64_t modified_nanoseconds = 0;
  friend bool operator==(const FileVersion&, const FileVersion&) = default;
};

// The file that `path` names now, symbolic links followed.
support::IoResult<FileVersion> version_of(const std::filesystem::path& path);
// The file open on `fd`, whatever name it has now.
support::IoResult<FileVersion> version_of(int fd);

}  // namespace platform
