#pragma once

#include <sys/stat.h>

#include <filesystem>

#include "support/src/result.h"

namespace platform {

// What every name and link leading to one file share: its device and inode.
struct FileIdentity {
  dev_t device;
  ino_t inode;
  auto operator<=>(const FileIdentity&) const = default;
};

FileIdentity identity_of(const struct stat& status);
// The file that `path` names, symbolic links followed.
support::IoResult<FileIdentity> identity_of(const std::filesystem::path& path);

// One file under any of its names.
bool same_file(const struct stat& a, const struct stat& b);

// Whether both paths name one file, symbolic links followed; a path that cannot be
// examined is the error, so that a caller never takes "cannot tell" for "another file".
support::IoResult<bool> same_file(const std::filesystem::path& a, const std::filesystem::path& b);

// Whether `path` still names the open file `fd` (another may have been renamed over it,
// or it removed, meanwhile), as an open of the name finds, which a network file system
// answers afresh; false when that cannot be told, as for a name the process may not
// read.
bool still_named_by(int fd, const std::filesystem::path& path);

}  // namespace platform
