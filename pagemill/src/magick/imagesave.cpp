#include "pagemill/src/magick/imagesave.h"

#include <system_error>

#include "pagemill/src/undo/restore.h"
#include "platform/src/same_file.h"

namespace pagemill::magick {

namespace error = pagemillcore::server::error;

pagemillcore::server::HandlerResult<numbrell::SaveResponse> save_image(server::PendingSave::Image pending,
                                                                       const std::filesystem::path& target) {
  const std::filesystem::path destination = target.empty() ? pending.original : target;
  if (const auto occupant = server::target_occupant(pending.original, destination); !occupant.ok())
    return error::from_io_error(occupant.error());
  std::error_code renamed;
  std::filesystem::rename(pending.stamped.path(), destination, renamed);
  if (renamed) return error::from_io_error(support::IoError::from_errno(renamed.value()));
  pending.stamped.release();

  const support::IoResult<bool> same = platform::same_file(destination, pending.original);
  if (!same.ok()) return error::from_io_error(same.error());
  if (!same.value()) {
    std::error_code removed;
    std::filesystem::remove(pending.original, removed);
    if (removed) return error::from_io_error(support::IoError::from_errno(removed.value()));
  }
  return numbrell::SaveResponse();
}

}  // namespace pagemill::magick
