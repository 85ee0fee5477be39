#pragma once

#include <filesystem>

#include "support/src/result.h"

namespace pagemill::common {

// The per-user folder of image undo copies, "undo" in the product's folder, created
// with its parents when missing, so that whoever asks for it (a client too, through
// "/nbl/get_undo_dir") finds it there.
support::IoResult<std::filesystem::path> undo_dir();

}  // namespace pagemill::common
