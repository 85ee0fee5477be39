#include "pagemill/src/common/open_pdf.h"

#include <memory>
#include <utility>

#include "pagemill/src/common/tail.h"
#include "pdfkiln/src/io/file_opening.h"

namespace pagemill::server {

using pagemillcore::server::HandlerFailure;
using pagemillcore::server::Refusal;

pagemillcore::server::HandlerResult<pdfkiln::cos::Document> open_pdf(const std::filesystem::path& path) {
  auto opened = pdfkiln::open_file_fallback_read_only(pdfkiln::OpenMode::ReadWrite, path);
  if (!opened.ok()) return HandlerFailure::of_chain(std::move(opened).error());
  std::unique_ptr<pdfkiln::File> file = std::move(opened.value().file);
  auto cut_off = cut_off_save(*file);
  if (!cut_off.ok()) return HandlerFailure::of_chain(std::move(cut_off).error());
  if (cut_off.value()) {
    return Refusal(Refusal::Kind::Corrupt,
                   "The document's last save was cut off before it ended (the stamping server stopped during it). "
                   "Undo the stamp to get the document back as it was before that save.");
  }
  auto document = pdfkiln::cos::Document::from_source(std::move(file), path);
  if (!document.ok()) return HandlerFailure::of_chain(std::move(document).error());
  return std::move(document).value();
}

}  // namespace pagemill::server
