#pragma once

#include <filesystem>

#include "support/src/result.h"

namespace pagemill::server {

// The per-user folder of image undo copies: local application data, "TarnwickSoftware",
// "Numbrell", "undo". The folders above "undo" are created when missing; "undo" itself
// is left to whoever writes the first copy.
support::IoResult<std::filesystem::path> undo_dir();

}  // namespace pagemill::server
