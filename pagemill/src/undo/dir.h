#pragma once

#include <filesystem>

#include "support/src/result.h"

namespace pagemill::server {

// The per-user folder of image undo copies: local application data, "TarnwickSoftware",
// "Numbrell", "undo", created with its parents when missing, so that whoever asks for
// it (a client too, through "/nbl/get_undo_dir") finds it there.
support::IoResult<std::filesystem::path> undo_dir();

}  // namespace pagemill::server
