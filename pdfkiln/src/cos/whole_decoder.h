#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "pdfkiln/src/cos/object.h"
#include "pdfkiln/src/cos/stream.h"
#include "pdfkiln/src/io/reader.h"

struct libdeflate_decompressor;

namespace pdfkiln::cos {

// Decodes a stream's raw data whole, at once, with buffers kept from one stream to the
// next. A page's content is a few kilobytes, and inflating it whole is several times
// faster than pulling it through a chain of stages. It takes FlateDecode and
// ASCII85Decode without predictors; any other filter, and data that does not decode to
// its end, is left to the chain of stages (decode_stream), which says how far it got:
// what this decoder gives is always what the chain gives.
class WholeDecoder {
 public:
  // The largest raw data read whole; beyond it a stream is decoded by the chain.
  static constexpr std::uint64_t kMostRawBytes = std::uint64_t{16} << 20;

  WholeDecoder();
  ~WholeDecoder();
  WholeDecoder(WholeDecoder&&) noexcept;
  WholeDecoder& operator=(WholeDecoder&&) noexcept;
  WholeDecoder(const WholeDecoder&) = delete;
  WholeDecoder& operator=(const WholeDecoder&) = delete;

  // Up to `length` (at most kMostRawBytes) raw bytes read from `window` to its end,
  // into a buffer of this decoder; valid until the next call.
  support::IoResult<std::span<const std::uint8_t>> read_raw(Reader& window, std::uint64_t length);

  // The decoded data of `raw`, valid until the next call; none when this decoder does
  // not take one of the filters, the data is damaged or ends early, or it decodes to
  // more than `max_decoded` bytes.
  std::optional<std::span<const std::uint8_t>> decode(const FilterList& filters, std::span<const std::uint8_t> raw,
                                                      std::uint64_t max_decoded);

 private:
  struct FreeDecompressor {
    void operator()(libdeflate_decompressor* decompressor) const;
  };

  // `in` inflated into `out`; the count of bytes, or none.
  std::optional<std::size_t> inflate(std::span<const std::uint8_t> in, std::uint64_t max_decoded, Bytes& out);

  std::unique_ptr<libdeflate_decompressor, FreeDecompressor> decompressor_;
  Bytes raw_;
  // Each stage decodes from one buffer into the other; their sizes are room, not data.
  Bytes stages_[2];
};

}  // namespace pdfkiln::cos
