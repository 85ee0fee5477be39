#include "pagemill/src/magick/imagesave.h"

#include <fcntl.h>

#include <cerrno>

#include "pagemill/src/magick/imageundocopy.h"
#include "pagemill/src/magick/saved_record.h"
#include "pagemill/src/magick/stamped_copy.h"
#include "pagemill/src/server/stamped_version.h"
#include "pagemill/src/undo/dir.h"
#include "pagemill/src/undo/restore.h"
#include "pdfkiln/src/io/file_opening.h"
#include "platform/src/same_file.h"

namespace pagemill::magick {
namespace {

namespace error = pagemillcore::server::error;

// Keeps what the save is about to write beside the undo copy that the note names.
support::Result<void> record_save(const server::PendingSave::Image& pending) {
  if (pending.undo_copy.name().empty()) return {};
  const platform::UniqueFd copy(::open(pending.stamped.path().c_str(), O_RDONLY | O_CLOEXEC));
  if (copy.get() < 0) return support::IoError::from_errno(errno);
  const SavedImage saved = TRY(describe_content(copy.get()));
  const std::filesystem::path folder = TRY_CONTEXT("finding the undo folder", server::undo_dir());
  TRY_CONTEXT("recording the save", write_saved_record(saved_record_path(folder, pending.undo_copy.name()), saved));
  return {};
}

}  // namespace

pagemillcore::server::HandlerResult<numbrell::SaveResponse> save_image(server::PendingSave::Image pending,
                                                                       const std::filesystem::path& target) {
  const std::filesystem::path destination = target.empty() ? pending.original : target;
  if (auto changed = server::changed_since_stamped(pending.original, pending.stamped_version))
    return std::move(*changed);
  // Until the stamped copy, which names the undo copy, takes its place, a failure leaves
  // nothing that names it, and the undo copy goes with `pending`.
  // As for a PDF: a file its owner made read-only is not replaced.
  if (const auto refused = pdfkiln::write_refused(pending.original)) return error::from_io_error(*refused);
  if (const auto occupant = server::target_occupant(pending.original, destination); !occupant.ok())
    return error::from_io_error(occupant.error());
  if (auto recorded = record_save(pending); !recorded.ok()) return error::from_any_error(std::move(recorded).error());
  if (auto placed = place_stamped_copy(pending.stamped, pending.original, destination); !placed.ok())
    return error::from_any_error(support::ErrorChain(placed.error())
                                     .context("putting the stamped copy in place of " + destination.string()));
  pending.undo_copy.hand_on();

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
