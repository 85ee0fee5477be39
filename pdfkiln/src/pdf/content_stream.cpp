#include "pdfkiln/src/pdf/content_stream.h"

#include <utility>

namespace pdfkiln::pdf {
namespace {

// Compressing a few operators would only add the zlib header and checksum.
constexpr std::size_t kLargestRawStream = 20;

}  // namespace

support::Result<cos::Stream> make_content_stream(cos::Deflater& deflater, std::span<const std::uint8_t> bytes) {
  if (bytes.size() <= kLargestRawStream) {
    return cos::Stream{cos::Dictionary{{"Length", bytes.size()}}, cos::InMemory{cos::Bytes(bytes.begin(), bytes.end())}};
  }
  cos::Bytes compressed = TRY(deflater.compress(bytes));
  cos::Dictionary dictionary{{"Filter", "FlateDecode"}, {"Length", compressed.size()}};
  return cos::Stream{std::move(dictionary), cos::InMemory{std::move(compressed)}};
}

}  // namespace pdfkiln::pdf
