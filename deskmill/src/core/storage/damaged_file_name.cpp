/*
 * Finds an unused name beside a file for keeping a damaged copy aside.
 */
#include "deskmill/src/core/storage/damaged_file_name.h"

#include <string>
#include <system_error>

namespace deskmill {

std::filesystem::path DamagedFileName(const std::filesystem::path& file) {
  std::filesystem::path kept = file;
  kept += ".damaged";
  std::error_code error;
  // An error from exists counts as not existing, so the loop stops at that name.
  for (int number = 2; std::filesystem::exists(kept, error); ++number) {
    kept = file;
    kept += ".damaged-" + std::to_string(number);
  }
  return kept;
}

}  // namespace deskmill
