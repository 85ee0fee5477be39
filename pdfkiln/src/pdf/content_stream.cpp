#include "pdfkiln/src/pdf/content_stream.h"

#include <utility>

namespace pdfkiln::pdf {
namespace {

// Compressing a few operators would only add the zlib header and checksum.
constexpr std::size_t kLargestRawStream = 20;

}  // namespace

void store_content_stream(cos::Document& document, cos::IndirectId id, std::span<const std::uint8_t> bytes) {
  if (bytes.size() > kLargestRawStream) return document.store_flate_stream(id, bytes);
  cos::Stream raw{cos::Dictionary{{"Length", bytes.size()}}, cos::InMemory{cos::Bytes(bytes.begin(), bytes.end())}};
  document.store_changed_object(std::move(raw), id);
}

}  // namespace pdfkiln::pdf
