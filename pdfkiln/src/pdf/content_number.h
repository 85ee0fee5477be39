#pragma once

#include <cmath>
#include <cstddef>

#include "support/src/number_text.h"

namespace pdfkiln::pdf {

// The most characters write_content_number writes.
inline constexpr std::size_t kMaxContentNumber = support::kMaxDoubleDecimal;

// Operands of page content are written at 32-bit precision, which keeps every number of
// an ordinary page within a thousandth of a unit. A value that no float comes that near
// (a position ten billion units from the origin, where floats lie a thousand units
// apart) keeps all the digits of its double, or the stamp would be drawn far from where
// it was placed.
inline bool written_as_float(double value) {
  constexpr double kLargestRoundingKept = 0.001;
  return std::fabs(static_cast<double>(static_cast<float>(value)) - value) <= kLargestRoundingKept;
}

// The value that readers read back from write_content_number.
inline double written_content_number(double value) {
  return written_as_float(value) ? static_cast<double>(static_cast<float>(value)) : value;
}

// Writes an operand into `out`, which has room for kMaxContentNumber characters, as the
// shortest decimal that reads back as the value written (12, 10.5, 0.1, -36.25); returns
// the end of what was written.
inline char* write_content_number(double value, char* out) {
  if (written_as_float(value)) return support::shortest_decimal_into(static_cast<float>(value), out);
  return support::shortest_decimal_into(value, out);
}

}  // namespace pdfkiln::pdf
