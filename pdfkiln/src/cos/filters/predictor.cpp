/*
 * Undoes PNG prediction byte by byte: each row's first byte picks its type, and each later source
 * byte becomes one output byte. row_ is both the row above and the current row: overwritten in
 * place, row_[column_] still holds the byte above while row_[column_ - 1] already holds this row's
 * left neighbour.
 */
#include "pdfkiln/src/cos/filters/predictor.h"

#include "pdfkiln/src/cos/filters/bytewise.h"
#include "support/src/log.h"

namespace pdfkiln::cos {

using support::IoError;
using support::IoKind;
using support::IoResult;

PngPredictor::PngPredictor(Reader& source, std::uint64_t columns)
    : source_(source), row_(static_cast<std::size_t>(columns) + 1, 0) {}

IoResult<std::optional<std::uint8_t>> PngPredictor::next_byte() {
  std::uint8_t x = 0;
  if (TRY(source_.read(std::span(&x, 1))) == 0) return std::optional<std::uint8_t>();
  if (!row_open_) {
    row_type_ = x;
    row_open_ = true;
    // A row type with no data after it ends the output.
    if (TRY(source_.read(std::span(&x, 1))) == 0) return std::optional<std::uint8_t>();
  }
  std::uint8_t value = 0;
  switch (row_type_) {
    case 0:
      value = x;
      break;
    case 1:
      value = static_cast<std::uint8_t>(x + row_[column_ - 1]);
      break;
    case 2:
      value = static_cast<std::uint8_t>(x + row_[column_]);
      break;
    default:
      support::log_error("pdfkiln::cos::predictor", "unimplemented PNG decoder {}", row_type_);
      return IoError::with_kind(IoKind::Other, "");
  }
  row_[column_] = value;
  if (++column_ == row_.size()) {
    column_ = 1;
    row_open_ = false;
  }
  return std::optional<std::uint8_t>(value);
}

IoResult<std::size_t> PngPredictor::read(std::span<std::uint8_t> out) {
  return read_byte_by_byte(out, deferred_, [this] { return next_byte(); });
}

}  // namespace pdfkiln::cos
