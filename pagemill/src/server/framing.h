#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/src/pipe.h"
#include "support/src/frame_header.h"
#include "support/src/result.h"

// Messages travel as frames: a 4-byte big-endian length, then that many bytes.
namespace pagemill::server {

using support::kMaxFrameLength;

// Where a reader's bytes come from: up to buffer.size() bytes per call, 0 at the end of
// the data. The server reads a pipe; the fuzz target reads memory.
using ByteSource = std::function<support::IoResult<std::size_t>(std::span<std::uint8_t>)>;

// Reads a pipe through an 8192-byte buffer, so that a length and a small body usually
// come from one read.
class BufferedPipeReader {
 public:
  explicit BufferedPipeReader(platform::PipeStream& stream)
      : BufferedPipeReader([&stream](std::span<std::uint8_t> buffer) { return stream.read(buffer); }) {}
  explicit BufferedPipeReader(ByteSource source) : source_(std::move(source)) {}

  // Exactly out.size() bytes, or "failed to fill whole buffer" when the data ends first.
  support::IoResult<void> read_exact(std::span<std::uint8_t> out);
  // Whether the data has ended, waiting for the next byte when none is buffered.
  support::IoResult<bool> at_end();
  // Exactly `length` bytes; the buffer grows as they arrive rather than up front.
  support::IoResult<std::string> read_string(std::size_t length);

 private:
  // Bytes waiting in the buffer, refilling it when empty; none at the end of the data.
  support::IoResult<std::span<const std::uint8_t>> available();
  void consume(std::size_t count) { begin_ += count; }

  ByteSource source_;
  std::array<std::uint8_t, 8192> buffer_{};
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

// One frame's body. A length above kMaxFrameLength is an error of kind invalid data.
support::IoResult<std::string> read_frame(BufferedPipeReader& reader);
// The length, then the body: two writes.
support::IoResult<void> write_frame(platform::PipeStream& stream, std::string_view body);

}  // namespace pagemill::server
