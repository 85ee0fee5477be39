#include "pagemill/src/stamp/handler.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "pagemill/src/common/heap.h"
#include "pagemill/src/common/open_pdf.h"
#include "pagemill/src/common/records.h"
#include "pagemill/src/stamp/pdf_a_claim.h"
#include "pdfkiln/src/cos/doc.h"
#include "pdfkiln/src/io/extensions.h"
#include "protocol/src/os_string.h"
#include "support/src/log.h"
#include "support/src/random_text.h"
#include "support/src/text_encoding.h"

namespace pagemill::stamp {

namespace cos = pdfkiln::cos;
using pagemillcore::answers::HandlerFailure;
using pagemillcore::answers::Refusal;

namespace {

// What stamping a PDF builds in memory: the compressor's state, the font and the file's
// index, then per page its objects, its stamp and its share of the update (measured by
// the page faults of stamping documents of one hundred and one thousand simple pages).
constexpr std::size_t kHeapForAnyStamp = 256 * 1024;
constexpr std::size_t kHeapPerStampedPage = 3 * 1024;

}  // namespace

common::HandlerResult<common::Stamped> stamp_pdf(const numbrell::StampRequest& request,
                                                 const std::filesystem::path& path, std::string_view date_text,
                                                 const RandomText& random) {
  if (request.stamp_specs().empty() && request.page_labels().empty()) {
    return Refusal(Refusal::Kind::BadRequest, "labels and stamp both empty: nothing to do");
  }
  common::prepare_heap(kHeapForAnyStamp + kHeapPerStampedPage * static_cast<std::size_t>(request.stamp_specs_size()));
  common::OpenPdf opened = TRY(common::open_pdf(path));
  auto document = std::make_shared<cos::Document>(std::move(opened.document));

  const StampCounts counts = TRY(stamp_pdf_document(request, *document, date_text, random));
  std::optional<std::string> lost_claim = lost_pdf_a_claim(*document, !request.stamp_specs().empty());
  // The stamp has read what it needs: another server may change the file from here on,
  // which the save will find.
  opened.source.file.unlock();
  common::Stamped stamped{.response = {},
                          .pending = {common::PendingSave::Pdf{std::move(document), std::move(opened.source)}}};
  stamped.response.set_page_count(counts.page_count);
  stamped.response.set_page_stamped_count(counts.stamped_count);
  stamped.response.set_page_renamed_count(counts.renamed_count);
  if (lost_claim) stamped.response.add_warnings(std::move(*lost_claim));
  return stamped;
}

common::HandlerResult<common::Stamped> handle_stamp(const numbrell::StampRequest& request, const common::FontMap& fonts,
                                                    const ImageStamper& stamp_image) {
  const std::filesystem::path path = protocol::path_from_os_string(request.file_path());
  support::log_info("pagemill::server::stamp", "stamping {}", support::lossy_utf8(path.native()));

  const std::optional<support::DocumentFormat> format = pdfkiln::document_format(path);
  if (!format) return Refusal(Refusal::Kind::UnknownFileFormat);
  if (format == support::DocumentFormat::Pdf) {
    return stamp_pdf(request, path, common::stamp_date_text_now(),
                     [](std::size_t n) { return support::random_lowercase_alnum(n); });
  }
  auto stamped = stamp_image(request, fonts);
  if (!stamped.ok()) return HandlerFailure::of_chain(std::move(stamped).error());
  return std::move(stamped).value();
}

}  // namespace pagemill::stamp
