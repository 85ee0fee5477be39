#include "pdfkiln/src/cos/deflate.h"

#include <zlib.h>

#include <algorithm>
#include <string>

namespace pdfkiln::cos {
namespace {

support::IoError zlib_failure(int status) {
  return support::IoError::with_kind(support::IoKind::Other,
                                     "zlib compression failed (" + std::to_string(status) + ")");
}

}  // namespace

namespace {

// Inputs shorter than this, such as a page's stamp, are compressed with a small match
// table: zlib clears the table for every input, and the default one (64 KiB) took a
// fifth of the time of compressing such an input and a dozen page faults at its first
// use. Below this length the small table's symbol buffer holds the whole input, so the
// output stays one block and, with so few positions to chain, comes out as with the
// default table.
constexpr std::size_t kShortInput = 120;
constexpr int kShortMemoryLevel = 1;
constexpr int kDefaultMemoryLevel = 8;
constexpr int kWindowBits = 15;

}  // namespace

struct Deflater::State {
  z_stream stream{};
  ~State() { deflateEnd(&stream); }
};

Deflater::Deflater() = default;
Deflater::~Deflater() = default;
Deflater::Deflater(Deflater&&) noexcept = default;
Deflater& Deflater::operator=(Deflater&&) noexcept = default;

std::size_t Deflater::room_for(std::size_t input_size) { return compressBound(static_cast<uLong>(input_size)); }

support::IoResult<std::vector<std::uint8_t>> Deflater::compress(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> out(room_for(bytes.size()));
  TRY(compress_into(bytes, out));
  return out;
}

support::IoResult<void> Deflater::compress_into(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out) {
  const bool short_input = bytes.size() < kShortInput;
  std::unique_ptr<State>& state = short_input ? short_state_ : state_;
  if (!state) {
    auto made = std::make_unique<State>();
    // Level, window and strategy are compress2's, so the output matches it byte for byte.
    if (const int status = deflateInit2(&made->stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kWindowBits,
                                        short_input ? kShortMemoryLevel : kDefaultMemoryLevel, Z_DEFAULT_STRATEGY);
        status != Z_OK)
      return zlib_failure(status);
    state = std::move(made);
  } else if (const int status = deflateReset(&state->stream); status != Z_OK) {
    state.reset();
    return zlib_failure(status);
  }

  z_stream& stream = state->stream;
  stream.next_in = const_cast<Bytef*>(bytes.data());  // zlib's input is never written
  stream.avail_in = 0;
  stream.next_out = out.data();
  stream.avail_out = 0;
  // Fed as compress2 feeds it, in pieces that zlib's 32-bit counts can hold.
  constexpr uLong kLargestPiece = static_cast<uInt>(-1);
  uLong input_left = bytes.size();
  uLong output_left = out.size();
  int status = Z_OK;
  do {
    if (stream.avail_out == 0) {
      stream.avail_out = static_cast<uInt>(std::min(output_left, kLargestPiece));
      output_left -= stream.avail_out;
    }
    if (stream.avail_in == 0) {
      stream.avail_in = static_cast<uInt>(std::min(input_left, kLargestPiece));
      input_left -= stream.avail_in;
    }
    status = deflate(&stream, input_left > 0 ? Z_NO_FLUSH : Z_FINISH);
  } while (status == Z_OK);
  if (status != Z_STREAM_END) {
    state.reset();
    return zlib_failure(status);
  }
  out.resize(stream.total_out);
  return {};
}

support::IoResult<std::vector<std::uint8_t>> zlib_compress(std::span<const std::uint8_t> bytes) {
  return Deflater().compress(bytes);
}

}  // namespace pdfkiln::cos
