#include "pdfkiln/src/pdf/content_stream.h"

#include <utility>

#include "pdfkiln/src/cos/deflate.h"

namespace pdfkiln::pdf {
namespace {

// Compressing a few operators would only add the zlib header and checksum.
constexpr std::size_t kLargestRawStream = 20;

}  // namespace

support::Result<cos::Stream> make_content_stream(std::span<const std::uint8_t> bytes) {
  if (bytes.size() <= kLargestRawStream) {
    return cos::Stream{cos::Dictionary{{"Length", bytes.size()}}, cos::InMemory{cos::Bytes(bytes.begin(), bytes.end())}};
  }
  cos::Bytes compressed = TRY(cos::zlib_compress(bytes));
  cos::Dictionary dictionary{{"Filter", "FlateDecode"}, {"Length", compressed.size()}};
  return cos::Stream{std::move(dictionary), cos::InMemory{std::move(compressed)}};
}

}  // namespace pdfkiln::pdf
