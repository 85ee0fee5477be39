#pragma once

#include <cstdint>
#include <optional>

#include "pdfkiln/src/io/reader.h"
#include "support/src/io_error.h"

namespace pdfkiln::cos {

// ASCIIHexDecode over the stage below, which it reads one byte at a time. Nothing
// after ">" is ever delivered.
class HexFilter final : public Reader {
 public:
  explicit HexFilter(Reader& source) : source_(source) {}

  support::IoResult<std::size_t> read(std::span<std::uint8_t> out) override;

 private:
  // The next decoded byte, or none at the end of the data.
  support::IoResult<std::optional<std::uint8_t>> next_byte();

  Reader& source_;
  bool finished_ = false;
  std::uint64_t bad_characters_ = 0;
  std::optional<support::IoError> deferred_;
};

}  // namespace pdfkiln::cos
