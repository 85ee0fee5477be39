#include "pagemill/src/undo/undo.h"

#include "pagemill/src/common/document_lock.h"
#include "pagemill/src/common/records.h"
#include "pagemill/src/common/tail.h"
#include "pagemill/src/undo/cut.h"
#include "pagemill/src/undo/in_document.h"
#include "pdfkiln/src/io/extensions.h"
#include "pdfkiln/src/io/reversereader.h"
#include "platform/src/folder_entries.h"
#include "platform/src/temporary_sibling.h"
#include "protocol/src/os_string.h"

namespace pagemill::undo {

using pagemillcore::answers::HandlerFailure;
using pagemillcore::answers::HandlerResult;
using pagemillcore::answers::Refusal;

HandlerResult<numbrell::UndoResponse> handle_undo(const numbrell::UndoRequest& request, const ImageUndo& undo_image) {
  const std::filesystem::path path = protocol::path_from_os_string(request.file_path());
  const std::optional<support::DocumentFormat> format = pdfkiln::document_format(path);
  if (!format) return Refusal(Refusal::Kind::UnknownFileFormat);
  if (format != support::DocumentFormat::Pdf) return undo_image(path);

  // A save or undo by copy that was killed may have left its copy beside the document,
  // or beside the file a symbolic link leads to, where the copy road writes.
  if (const auto followed = platform::followed_links(path); followed.ok())
    platform::remove_abandoned_siblings(followed.value());
  // Held until the undo has answered: the marker found is the last one, and what is cut
  // or renamed is what it found, whatever another server asks meanwhile.
  auto opened = common::open_locked_document(path, platform::LockKind::kExclusive);
  if (!opened.ok()) return HandlerFailure::of_io_error(std::move(opened).error());
  common::LockedDocument locked = std::move(opened).value();
  std::unique_ptr<pdfkiln::File> file = std::move(locked.file);

  // A save killed midway never renamed the file: cutting its update off is all.
  auto cut_off = common::cut_off_save(*file);
  if (!cut_off.ok()) return HandlerFailure::of_io_error(std::move(cut_off).error());
  if (const auto offset = cut_off.value()) return cut_at_undo_marker(std::move(file), path, *offset, MarkerNote{});

  auto marker = pdfkiln::reverse_find(*file, common::UndoMarker::bytes());
  if (!marker.ok()) return HandlerFailure::of_chain(std::move(marker).error());
  if (const auto offset = marker.value()) {
    auto note = read_marker_note(*file, *offset);
    if (!note.ok()) return HandlerFailure::of_io_error(std::move(note).error());
    auto ours = only_our_save_follows(*file, *offset, note.value());
    if (!ours.ok()) return HandlerFailure::of_io_error(std::move(ours).error());
    if (ours.value()) return cut_at_undo_marker(std::move(file), path, *offset, note.value());
  }
  return undo_pdf_in_document(std::move(file), path);
}

}  // namespace pagemill::undo
