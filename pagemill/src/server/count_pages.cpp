#include "pagemill/src/server/count_pages.h"

#include <limits>
#include <string>

#include "pagemill/src/common/heap.h"
#include "pagemill/src/common/open_pdf.h"
#include "pagemill/src/common/records.h"
#include "pdfkiln/src/cos/doc.h"
#include "pdfkiln/src/cos/path_read.h"
#include "pdfkiln/src/io/extensions.h"
#include "pdfkiln/src/pdf/page_tree.h"
#include "protocol/src/os_string.h"

namespace pagemill::server {
namespace {

using pagemillcore::answers::HandlerFailure;
using pagemillcore::answers::HandlerResult;
using pagemillcore::answers::Refusal;

// What counting builds in memory per object the file numbers: the page-tree nodes and
// whatever their object streams hold beside them (measured by the page faults of
// counting documents of one thousand to twenty thousand pages in object streams).
constexpr std::size_t kHeapPerObject = 384;

numbrell::CountPagesResponse with_count(std::uint32_t count, bool stamped) {
  numbrell::CountPagesResponse response;
  response.set_page_count(count);
  response.set_stamped(stamped);
  return response;
}

// Every stamp lists its font in the document's private data, and undo takes the list
// away with the last stamp: one look at the catalog tells whether a stamp is there.
bool carries_our_stamp(pdfkiln::cos::Document& document) {
  const pdfkiln::cos::KeyPath fonts_record{"Root", common::kPieceInfoKey, common::kProductKey, common::kFontsKey};
  const auto fonts = pdfkiln::cos::get_array_at_path(document, document.trailer(), fonts_record);
  return fonts.ok() && !fonts.value().empty();
}

// The pages the walk of the page tree finds, which are the pages a stamp numbers: the
// client builds its stamps on this count, so a /Count that disagrees with the tree
// (or wraps in 32 bits) never stands for pages that do not exist or are left out. A
// document that stamping refuses because its page tree is no tree is refused here too.
HandlerResult<numbrell::CountPagesResponse> count_pdf_pages(const std::filesystem::path& path) {
  HandlerResult<common::OpenPdf> opened = common::open_pdf(path);
  if (!opened.ok()) return std::move(opened).error();
  pdfkiln::cos::Document& document = opened.value().document;
  if (document.is_encrypted()) return Refusal(Refusal::Kind::Encrypted);
  common::prepare_heap(kHeapPerObject * document.next_object_number());
  const support::Result<std::uint64_t> count = pdfkiln::pdf::count_page_tree(document);
  if (!count.ok()) return HandlerFailure::of_chain(count.error());
  if (count.value() > std::numeric_limits<std::uint32_t>::max())
    return Refusal(Refusal::Kind::Corrupt, "The document has more pages than a count can hold.");
  return with_count(static_cast<std::uint32_t>(count.value()), carries_our_stamp(document));
}

}  // namespace

HandlerResult<numbrell::CountPagesResponse> count_pages(const numbrell::CountPagesRequest& request,
                                                        const ImagePageCounter& count_image_pages) {
  const std::filesystem::path path = protocol::path_from_os_string(request.file_path());
  const std::optional<support::DocumentFormat> format = pdfkiln::document_format(path);
  if (!format) return Refusal(Refusal::Kind::UnknownFileFormat);
  if (format == support::DocumentFormat::Pdf) return count_pdf_pages(path);
  support::Result<magick::ImagePages> pages = count_image_pages(path);
  if (!pages.ok()) return HandlerFailure::of_chain(std::move(pages).error());
  return with_count(pages.value().count, pages.value().stamped);
}

}  // namespace pagemill::server
