#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "pdfkiln/src/io/reader.h"
#include "support/src/io_error.h"

namespace pdfkiln::cos {

// The PNG predictors None, Sub and Up over rows of `columns` one-byte samples, each
// row led by its type byte. Reads the stage below one byte at a time.
class PngPredictor final : public Reader {
 public:
  // `columns` must be 1 to limits::kMaxPredictorColumns.
  PngPredictor(Reader& source, std::uint64_t columns);

  support::IoResult<std::size_t> read(std::span<std::uint8_t> out) override;

 private:
  // The next decoded byte, or none at the end of the data.
  support::IoResult<std::optional<std::uint8_t>> next_byte();

  Reader& source_;
  std::vector<std::uint8_t> row_;  // row_[0] stays 0: the left neighbour of column 1
  std::size_t column_ = 1;
  bool row_open_ = false;
  std::uint8_t row_type_ = 0;
  std::optional<support::IoError> deferred_;
};

}  // namespace pdfkiln::cos
