#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "support/src/result.h"

namespace pdfkiln::cos {

// A zlib compressor for many small inputs in a row, such as one content stream per page:
// its state (about 256 KB, a few KB for short inputs) is made on first use and reset
// between inputs instead of being made and freed for each. Every output is exactly what
// zlib_compress gives.
class Deflater {
 public:
  Deflater();
  ~Deflater();
  Deflater(Deflater&&) noexcept;
  Deflater& operator=(Deflater&&) noexcept;
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // The bytes in the zlib format (RFC 1950) at zlib's default level.
  support::IoResult<std::vector<std::uint8_t>> compress(std::span<const std::uint8_t> bytes);
  // As compress, into `out`, which holds at least room_for(bytes.size()) bytes and is cut
  // to the output: a compressor on another thread then allocates nothing.
  support::IoResult<void> compress_into(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out);
  static std::size_t room_for(std::size_t input_size);

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::unique_ptr<State> short_state_;  // for short inputs, with a small match table
};

// The bytes in the zlib format (RFC 1950): what a FlateDecode stream holds.
support::IoResult<std::vector<std::uint8_t>> zlib_compress(std::span<const std::uint8_t> bytes);

}  // namespace pdfkiln::cos
