#pragma once

#include <string>

#include "support/src/number_text.h"

namespace pdfkiln::pdf {

// Operands in page content are written at 32-bit precision, as the shortest decimal
// that reads back as the same float: 12, 10.5, 0.1, -36.25.
inline std::string content_number(double value) {
  return support::shortest_decimal(static_cast<float>(value));
}

// The same written into `out`, which has room for support::kMaxFloatDecimal characters;
// returns the end of what was written.
inline char* write_content_number(double value, char* out) {
  return support::shortest_decimal_into(static_cast<float>(value), out);
}

}  // namespace pdfkiln::pdf
