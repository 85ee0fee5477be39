// Opens arbitrary bytes as a document and reads every object its cross-reference data
// knows, so that opening, the object store, object streams and decoding meet hostile
// files.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pdfkiln/src/cos/doc.h"
#include "pdfkiln/src/cos/path_read.h"
#include "support/src/fuzz_logging.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  support::format_and_discard_every_log_message();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pdfkiln::cos;
  auto opened = Document::from_bytes(std::vector<std::uint8_t>(data, data + size), "fuzz.pdf");
  if (!opened.ok()) return 0;
  Document document = std::move(opened).value();
  // Numbers beyond what the input could describe say nothing new.
  const std::uint64_t last = std::min<std::uint64_t>(document.next_object_number(), size + 1);
  for (std::uint64_t number = 0; number < last; ++number) {
    for (const auto& section : document.sections()) {
      const XrefLookup answer = section->lookup(number);
      if (std::holds_alternative<xref::NotFound>(answer)) continue;
      const auto* offset = std::get_if<xref::Offset>(&answer);
      (void)document.get_object({number, offset ? offset->generation : 0});
      break;
    }
  }
  const Dictionary trailer = document.trailer();
  (void)get_u64_at_path(document, trailer, {"Root", "Pages", "Count"});
  (void)document.load_changed_streams_into_memory();
  return 0;
}
