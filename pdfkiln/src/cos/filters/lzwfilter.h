#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "pdfkiln/src/io/reader.h"
#include "support/src/io_error.h"

namespace pdfkiln::cos {

// The LZW codec of LZWDecode: codes packed most significant bit first, 9 to 12 bits
// wide, clear code 256, end-of-data code 257. With early change the width grows one
// code earlier.
class LibDecoder {
 public:
  explicit LibDecoder(bool early_change);

  // Decodes what `input` completes, appending to `out`; leftover bits wait for more.
  // A code beyond the next free one is invalid input.
  support::IoResult<void> decode(std::span<const std::uint8_t> input, std::vector<std::uint8_t>& out);
  // After the end-of-data code nothing more is decoded.
  bool finished() const { return finished_; }

 private:
  static constexpr std::uint32_t kClear = 256;
  static constexpr std::uint32_t kEnd = 257;
  static constexpr std::uint32_t kFirstFree = 258;
  static constexpr std::uint32_t kTableSize = 4096;

  struct Entry {
    std::uint16_t prefix;  // code of the string without its last byte
    std::uint8_t last;
    std::uint8_t first;
    std::uint16_t length;
  };

  void reset();
  support::IoResult<void> take_code(std::uint32_t code, std::vector<std::uint8_t>& out);
  void append_string(std::uint32_t code, std::vector<std::uint8_t>& out) const;

  const std::uint32_t early_change_;
  std::array<Entry, kTableSize> table_{};
  std::uint32_t next_code_ = kFirstFree;
  std::uint32_t width_ = 9;
  std::optional<std::uint32_t> previous_;
  std::uint32_t bit_buffer_ = 0;
  std::uint32_t bit_count_ = 0;
  bool finished_ = false;
};

// LZWDecode over the stage below.
class LzwFilter final : public Reader {
 public:
  LzwFilter(Reader& source, bool early_change) : source_(source), decoder_(early_change) {}

  support::IoResult<std::size_t> read(std::span<std::uint8_t> out) override;

 private:
  Reader& source_;
  LibDecoder decoder_;
  std::array<std::uint8_t, 64> input_{};
  std::vector<std::uint8_t> output_;
  std::size_t delivered_ = 0;  // of output_
  std::optional<support::IoError> deferred_;  // reported once the bytes before it are out
};

}  // namespace pdfkiln::cos
