#pragma once

#include <filesystem>

#include "support/src/result.h"

namespace platform {

// Makes the content of `from` (from its start) the whole content of the very file that
// `target` names, synced to the disk: every other name (hard link) of that file shows
// it too, and the file keeps its owner and mode. Unlike a replacement it is not whole
// at every moment (a crash midway leaves a mix), so the caller keeps the old content
// safe first.
support::IoResult<void> copy_in_place(int from, const std::filesystem::path& target);

}  // namespace platform
