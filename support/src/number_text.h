#pragma once

#include <cstddef>
#include <string>

namespace support {

// The shortest decimal that reads back as the same double, in plain positional
// notation (never an exponent): 0.1, 612, 0.0000001, -0, 1000000000000000000000.
std::string shortest_decimal(double value);
// The same for a float: page-content operands are written at 32-bit precision.
std::string shortest_decimal(float value);

// The most characters a float's shortest decimal takes: a sign, "0.", 44 zeros and 9 digits.
inline constexpr std::size_t kMaxFloatDecimal = 64;
// A float's shortest decimal written into `out`, which has room for kMaxFloatDecimal
// characters; returns the end of what was written.
char* shortest_decimal_into(float value, char* out);
// The most characters a double's shortest decimal takes: a sign, "0.", 323 zeros and 17
// digits, or 309 digits.
inline constexpr std::size_t kMaxDoubleDecimal = 400;
// A double's shortest decimal written into `out`, which has room for kMaxDoubleDecimal
// characters; returns the end of what was written.
char* shortest_decimal_into(double value, char* out);

// Conversions that saturate instead of invoking undefined behaviour: NaN and
// negatives give 0, values beyond the range give the maximum.
unsigned long long saturating_to_u64(double value);
unsigned int saturating_to_u32(double value);

}  // namespace support
