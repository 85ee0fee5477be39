/*
 * Writes a signed 64-bit value in decimal, zero-padded to a width that counts the sign, so -7 at
 * width 3 gives "-07".
 */
#include "deskmill/src/core/templates/padded_number.h"

namespace deskmill {

std::string PaddedNumber(std::int64_t value, int width) {
  std::string digits = std::to_string(value);
  const bool negative = value < 0;
  const std::size_t wanted = width > 0 ? static_cast<std::size_t>(width) : 0;
  if (digits.size() < wanted) digits.insert(negative ? 1 : 0, wanted - digits.size(), '0');
  return digits;
}

}  // namespace deskmill
