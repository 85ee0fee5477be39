/*
 * Builds the path of the per-user undo folder under local application data. It creates the parent
 * folders first and returns their error if they cannot be made; "undo" itself is not created here.
 */
#include "pagemill/src/server/undo_dir.h"

#include "platform/src/folders.h"

namespace pagemill::server {

support::IoResult<std::filesystem::path> undo_dir() {
  const std::filesystem::path product = platform::local_app_data_dir() / "TarnwickSoftware" / "Numbrell";
  TRY(platform::create_dirs(product));
  return product / "undo";
}

}  // namespace pagemill::server
