/*
 * Reads and writes length-prefixed frames. The reader keeps its unread bytes between begin_ and
 * end_ of its buffer. available refills the buffer from the source only once those bytes are used
 * up, and every read takes bytes through it and then consumes them, so bytes left over from one
 * frame start the next. A source that returns 0 gives an empty span, which each read takes as the
 * end of the data.
 */
#include "pagemill/src/server/framing.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include <fmt/format.h>

namespace pagemill::server {
namespace {

support::IoError end_of_data() { return support::IoError::unexpected_eof(); }

}  // namespace

support::IoResult<std::span<const std::uint8_t>> BufferedPipeReader::available() {
  if (begin_ == end_) {
    // Resetting begin_ first puts each refill at the buffer's start. A source returning 0 leaves
    // begin_ equal to end_, so the next call asks the source again.
    begin_ = 0;
    end_ = TRY(source_(buffer_));
  }
  return std::span<const std::uint8_t>(buffer_.data() + begin_, end_ - begin_);
}

support::IoResult<bool> BufferedPipeReader::at_end() { return TRY(available()).empty(); }

support::IoResult<void> BufferedPipeReader::read_exact(std::span<std::uint8_t> out) {
  while (!out.empty()) {
    const std::span<const std::uint8_t> chunk = TRY(available());
    if (chunk.empty()) return end_of_data();
    const std::size_t count = std::min(chunk.size(), out.size());
    std::memcpy(out.data(), chunk.data(), count);
    consume(count);
    out = out.subspan(count);
  }
  return {};
}

support::IoResult<std::string> BufferedPipeReader::read_string(std::size_t length) {
  std::string out;
  while (out.size() < length) {
    const std::span<const std::uint8_t> chunk = TRY(available());
    if (chunk.empty()) return end_of_data();
    const std::size_t count = std::min(chunk.size(), length - out.size());
    out.append(reinterpret_cast<const char*>(chunk.data()), count);
    consume(count);
  }
  return out;
}

support::IoResult<std::string> read_frame(BufferedPipeReader& reader) {
  std::array<std::uint8_t, 4> header{};
  TRY(reader.read_exact(header));
  // The length is checked before any body byte is read, so an oversized header fails without
  // allocating. read_string then grows the string only as bytes arrive.
  const std::uint32_t length = support::frame_length(header);
  if (length > kMaxFrameLength)
    return support::IoError::with_kind(
        support::IoKind::InvalidData,
        fmt::format("frame length {} exceeds the limit of {} bytes", length, kMaxFrameLength));
  return reader.read_string(length);
}

support::IoResult<void> write_frame(platform::PipeStream& stream, std::string_view body) {
  if (body.size() > std::numeric_limits<std::uint32_t>::max())
    return support::IoError::with_kind(support::IoKind::InvalidInput,
                                       fmt::format("a reply of {} bytes cannot be framed", body.size()));
  TRY(stream.write_all(support::frame_header(static_cast<std::uint32_t>(body.size()))));
  return stream.write_all(
      std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()));
}

}  // namespace pagemill::server
