/*
 * Returns the undo folder inside the product's data folder, creating it first so every caller
 * finds it.
 */
#include "pagemill/src/common/undo_dir.h"

#include "platform/src/folders.h"

namespace pagemill::common {

support::IoResult<std::filesystem::path> undo_dir() {
  const std::filesystem::path folder = platform::product_data_dir() / "undo";
  TRY(platform::create_dirs(folder));
  return folder;
}

}  // namespace pagemill::common
