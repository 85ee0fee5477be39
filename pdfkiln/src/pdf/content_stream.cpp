#include "pdfkiln/src/pdf/content_stream.h"

#include "pdfkiln/src/cos/stream.h"

namespace pdfkiln::pdf {
namespace {

// Compressing a few operators would only add the zlib header and checksum.
constexpr std::size_t kLargestRawStream = 20;

}  // namespace

void store_content_stream(cos::Document& document, cos::IndirectId id, std::span<const std::uint8_t> bytes) {
  if (bytes.size() > kLargestRawStream) {
    document.store_flate_stream(id, bytes);
  } else {
    document.store_changed_object(cos::unfiltered_stream(bytes), id);
  }
}

}  // namespace pdfkiln::pdf
