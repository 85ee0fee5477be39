#pragma once

#include <sys/stat.h>

#include <filesystem>

#include "support/src/result.h"

namespace platform {

// One file under any of its names: the same device and inode.
bool same_file(const struct stat& a, const struct stat& b);

// Whether both paths name one file, symbolic links followed; a path that cannot be
// examined is the error, so that a caller never takes "cannot tell" for "another file".
support::IoResult<bool> same_file(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace platform
