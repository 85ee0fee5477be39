// Stamps arbitrary bytes as a PDF the way "/nbl/stamp" and "/nbl/save" do, in memory:
// the page tree walk (and the check that page counting makes), page geometry, labels,
// the update writer, and then the choice of undo road, which must recognise our own
// save as the only update behind its marker whenever the input ended in a whole
// revision, and must never take the input alone for a save of ours cut off midway.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "pagemill/src/common/records.h"
#include "pagemill/src/common/tail.h"
#include "pagemill/src/stamp/document.h"
#include "pdfkiln/src/cos/doc.h"
#include "pdfkiln/src/cos/save.h"
#include "pdfkiln/src/pdf/page_tree.h"
#include "support/src/fuzz_logging.h"

namespace {

numbrell::StampRequest fuzz_request() {
  numbrell::StampRequest request;
  request.set_font("Helvetica");
  request.set_tolk_bates_num_begin("ABC0001");
  request.set_tolk_bates_num_end("ABC0003 startxref %%EOF");
  for (const int location : {0, 3, 9}) {  // BottomCenter, TopRight, none
    numbrell::StampSpec& spec = *request.add_stamp_specs();
    spec.set_text("ABC000" + std::to_string(location) + "\nline two");
    spec.set_location(static_cast<numbrell::Location>(location));
    spec.set_font_size_in_points(12);
    spec.set_distance_in_points(36);
    spec.set_dodge(location == 3);
  }
  request.add_page_labels()->set_label("i");
  request.add_page_labels()->set_label("startxref");
  return request;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  support::format_and_discard_every_log_message();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pdfkiln::MemoryFile input(std::vector<std::uint8_t>(data, data + size));
  if (!pagemill::common::cut_off_save(input).ok()) std::abort();
  const auto revision = pagemill::common::startxref_ending_at(input, size);
  if (!revision.ok()) std::abort();
  // A section at offset 0 leaves the update without /Prev.
  const bool ends_in_revision = revision.value().value_or(0) != 0;
  auto opened = pdfkiln::cos::Document::from_bytes(std::vector<std::uint8_t>(data, data + size), "fuzz.pdf");
  if (!opened.ok()) return 0;
  pdfkiln::cos::Document document = std::move(opened).value();
  (void)pdfkiln::pdf::count_page_tree(document);

  static const numbrell::StampRequest request = fuzz_request();
  const pagemill::stamp::RandomText fixed = [](std::size_t n) { return std::string(n, 'q'); };
  if (!pagemill::stamp::stamp_pdf_document(request, document, "20240102030405+01'00", fixed).ok()) return 0;

  if (!pdfkiln::cos::save(document, pagemill::common::UndoMarker::bytes()).ok()) return 0;
  pdfkiln::cos::ReadWriteSeekBox::Loan loan(document.file_box(), "fuzz");
  const auto ours = pagemill::common::proven_our_save(loan.file(), size, size + pagemill::common::UndoMarker::kSize);
  if (!ours.ok() || (ends_in_revision && !ours.value())) std::abort();
  return 0;
}
