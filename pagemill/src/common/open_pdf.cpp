/*
 * Opens a PDF for counting or stamping under a shared lock and refuses a file whose last save was
 * cut off. Otherwise it parses the document and pairs it with a StampSource that holds the lock
 * and the file's version as read. The file handle moves into the document and the lock into the
 * source, so the lock lasts as long as the OpenPdf's source.
 */
#include "pagemill/src/common/open_pdf.h"

#include <memory>
#include <utility>

#include "pagemill/src/common/document_lock.h"
#include "pagemill/src/common/tail.h"

namespace pagemill::common {

using pagemillcore::answers::HandlerFailure;
using pagemillcore::answers::Refusal;

pagemillcore::answers::HandlerResult<OpenPdf> open_pdf(const std::filesystem::path& path) {
  auto opened = open_locked_document(path, platform::LockKind::kShared);
  if (!opened.ok()) return HandlerFailure::of_chain(std::move(opened).error());
  LockedDocument locked = std::move(opened).value();
  // Taken before the file is read, so that any change from here on shows at the save.
  auto version = platform::version_of(locked.file->descriptor());
  if (!version.ok()) return HandlerFailure::of_io_error(std::move(version).error());
  auto cut_off = cut_off_save(*locked.file);
  if (!cut_off.ok()) return HandlerFailure::of_chain(std::move(cut_off).error());
  // cut_off_save yields the marker's offset when a cut-off save is found; only whether there is
  // one matters here.
  if (cut_off.value()) {
    return Refusal(Refusal::Kind::Corrupt,
                   "The document's last save was cut off before it ended (the stamping server stopped during it). "
                   "Undo the stamp to get the document back as it was before that save.");
  }
  auto document = pdfkiln::cos::Document::from_source(std::move(locked.file), path);
  if (!document.ok()) return HandlerFailure::of_chain(std::move(document).error());
  return OpenPdf{std::move(document).value(), StampSource{std::move(locked.lock), version.value()}};
}

}  // namespace pagemill::common
