#include "pagemill/src/magick/imagesave.h"

#include <cerrno>

#include "pagemill/src/common/document_lock.h"
#include "pagemill/src/common/imageundocopy.h"
#include "pagemill/src/common/restore.h"
#include "pagemill/src/common/saved_record.h"
#include "pagemill/src/common/stamped_version.h"
#include "pagemill/src/common/undo_dir.h"
#include "pagemill/src/magick/linked_image.h"
#include "pagemill/src/magick/stamped_copy.h"
#include "pdfkiln/src/io/file_opening.h"
#include "platform/src/folder_entries.h"
#include "platform/src/in_place_copy.h"
#include "platform/src/same_file.h"
#include "protocol/src/note_keys.h"
#include "support/src/log.h"
#include "support/src/text_encoding.h"

namespace pagemill::magick {
namespace {

using pagemillcore::answers::HandlerFailure;
using pagemillcore::answers::HandlerResult;
using common::PendingSave;

// Keeps what the save is about to write beside the undo copy that the note names.
support::Result<void> record_save(const PendingSave::Image& pending, const std::filesystem::path& undo_copy) {
  if (undo_copy.empty()) return {};
  const common::SavedImage saved = TRY(common::describe_content(pending.stamped.fd()));
  TRY_CONTEXT(
      "recording the save",
      common::write_saved_record(common::saved_record_path(undo_copy.parent_path(), pending.undo_copy.name()), saved));
  return {};
}

// Where the undo copy lies; empty when the stamp drew nothing and kept none.
support::Result<std::filesystem::path> undo_copy_path(const PendingSave::Image& pending) {
  if (pending.undo_copy.name().empty()) return std::filesystem::path();
  const std::filesystem::path folder = TRY_CONTEXT("finding the undo folder", common::undo_dir());
  return folder / pending.undo_copy.name();
}

// The stamp goes into the image's own file, once the old content is safe in an undo
// copy of its own. A write that fails midway is undone from that copy; when even that
// fails, the copy is kept for the user and the log says where. An image without an
// undo copy had nothing drawn on it and keeps its content.
HandlerResult<void> stamp_in_place(PendingSave::Image& pending, const std::filesystem::path& undo_copy) {
  if (undo_copy.empty()) return {};
  if (auto parted = part_from_image(undo_copy, pending.original); !parted.ok())
    return HandlerFailure::of_chain(support::ErrorChain(parted.error()).context("keeping the undo copy apart"));
  auto written = platform::copy_in_place(pending.stamped.fd(), pending.original);
  if (written.ok()) return {};
  if (const auto restored = copy_into_image(undo_copy, pending.original); !restored.ok()) {
    support::log_error("pagemill::magick", "{} was left half stamped; its old content stays in {}",
                       pending.original.string(), undo_copy.string());
    static_cast<void>(pending.undo_copy.hand_on());
  }
  return HandlerFailure::of_chain(
      support::ErrorChain(written.error()).context("writing the stamp into " + pending.original.string()));
}

// The image is stamped under its old name: the client must learn so, as for a PDF, or a
// second run would stamp it again.
HandlerFailure saved_under_old_name(HandlerFailure failure, const std::filesystem::path& image) {
  failure.add_note(std::string(protocol::kSavedAsNote), support::lossy_utf8(image.native()));
  return failure;
}

// Once the stamp is in the image's own file or under its own name, and the undo copy is
// handed on, the image takes the target's name when that is another one. A claim on the
// copy that could not be removed stays and names the image under its old name, and a
// sweep keeps the copy only while that name holds the save: the image keeps that name
// then, or undo would find its copy gone.
HandlerResult<numbrell::SaveResponse> take_target_name(const std::filesystem::path& image,
                                                       const std::filesystem::path& destination,
                                                       common::TargetOccupant occupant,
                                                       const support::IoResult<void>& handed_on) {
  if (occupant == common::TargetOccupant::TheDocument) return numbrell::SaveResponse();
  if (!handed_on.ok())
    return saved_under_old_name(
        HandlerFailure::of_chain(
            support::ErrorChain(handed_on.error()).context("removing the claim on the undo copy of " + image.string())),
        image);
  if (auto renamed = platform::rename_durably(image, destination); !renamed.ok())
    return saved_under_old_name(HandlerFailure::of_io_error(renamed.error()), image);
  return numbrell::SaveResponse();
}

}  // namespace

HandlerResult<numbrell::SaveResponse> save_image(PendingSave::Image pending, const std::filesystem::path& target) {
  const std::filesystem::path destination = target.empty() ? pending.original : target;
  if (auto changed = common::lock_as_stamped(pending.source, pending.original)) return std::move(*changed);
  // Until the stamped copy, which names the undo copy, takes its place, a failure leaves
  // nothing that names it, and the undo copy goes with `pending`.
  // As for a PDF: a file its owner made read-only is not replaced.
  if (const auto refused = pdfkiln::write_refused(pending.original)) return HandlerFailure::of_io_error(*refused);
  const support::IoResult<common::TargetOccupant> occupant = common::target_occupant(pending.original, destination);
  if (!occupant.ok()) return HandlerFailure::of_io_error(occupant.error());
  auto undo_copy = undo_copy_path(pending);
  if (!undo_copy.ok()) return HandlerFailure::of_chain(std::move(undo_copy).error());
  if (auto recorded = record_save(pending, undo_copy.value()); !recorded.ok())
    return HandlerFailure::of_chain(std::move(recorded).error());
  const support::IoResult<bool> linked = keeps_its_file(pending.original, undo_copy.value());
  if (!linked.ok()) return HandlerFailure::of_io_error(linked.error());
  // The stamp goes under the image's own name first and takes the target's name only
  // then: at every moment the disk holds the image under one name, stamped or not.
  platform::LockHandle placed_lock;
  if (linked.value()) {
    // An image with other names keeps its file, and with it those names; one reached
    // through a symbolic link is stamped in the file the link names, and the link is the
    // name that takes the target's then.
    if (auto stamped = stamp_in_place(pending, undo_copy.value()); !stamped.ok()) return std::move(stamped).error();
  } else {
    // Locked until it has the target's name too: no other server starts on the stamped
    // image between the two renames.
    auto locked = common::lock_replacement(pending.stamped.fd(), pending.original);
    if (!locked.ok()) return HandlerFailure::of_io_error(locked.error());
    placed_lock = std::move(locked).value();
    if (auto placed = place_stamped_copy(pending.stamped, pending.original, pending.original); !placed.ok())
      return HandlerFailure::of_chain(support::ErrorChain(placed.error())
                                          .context("putting the stamped copy in place of " + pending.original.string()));
  }
  const support::IoResult<void> handed_on = pending.undo_copy.hand_on();
  return take_target_name(pending.original, destination, occupant.value(), handed_on);
}

}  // namespace pagemill::magick
