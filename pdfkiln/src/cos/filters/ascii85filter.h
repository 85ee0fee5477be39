#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "pdfkiln/src/io/reader.h"
#include "support/src/io_error.h"

namespace pdfkiln::cos {

// ASCII85Decode over the stage below, which it reads one byte at a time.
class Ascii85Filter final : public Reader {
 public:
  explicit Ascii85Filter(Reader& source) : source_(source) {}

  support::IoResult<std::size_t> read(std::span<std::uint8_t> out) override;

 private:
  // The next decoded byte, or none at the end of the data.
  support::IoResult<std::optional<std::uint8_t>> next_byte();
  // Decodes until some bytes are buffered or the data ends.
  support::IoResult<void> fill();
  void finish_partial_group();
  void push_word(std::uint32_t word, std::size_t bytes);

  Reader& source_;
  std::array<std::uint8_t, 5> group_{};
  std::size_t group_size_ = 0;
  std::array<std::uint8_t, 4> output_{};  // one group
  std::size_t output_size_ = 0;
  std::size_t delivered_ = 0;
  bool finished_ = false;
  std::optional<support::IoError> deferred_;
};

}  // namespace pdfkiln::cos
