#pragma once

#include <filesystem>

namespace deskmill {

// Where a damaged settings file is kept aside: "<file>.damaged", else the first of
// "<file>.damaged-2", "-3", ... that does not exist, so no earlier copy is written over.
std::filesystem::path DamagedFileName(const std::filesystem::path& file);

}  // namespace deskmill
