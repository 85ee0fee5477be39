#include "support/src/number_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

namespace support {
namespace {

// Rewrites to_chars' shortest scientific form "d.ddde±x" positionally into `out` and
// returns the end. Numbers of page content are written by the thousand per document, so
// the text is put together in place, with no string made on the way.
char* positional_from_scientific(std::string_view scientific, char* out) {
  const auto put = [&out](std::string_view text) { out = std::copy(text.begin(), text.end(), out); };
  const auto put_zeros = [&out](std::size_t count) { out = std::fill_n(out, count, '0'); };
  const bool negative = scientific.front() == '-';
  if (negative) scientific.remove_prefix(1);
  const std::size_t e = scientific.find('e');
  std::string_view exponent_text = scientific.substr(e + 1);
  if (exponent_text.front() == '+') exponent_text.remove_prefix(1);
  int exponent = 0;
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);
  // A double's shortest form has at most 17 significant digits.
  std::array<char, 24> digit_buffer{};
  std::size_t count = 0;
  for (const char c : scientific.substr(0, e))
    if (c != '.') digit_buffer[count++] = c;
  const std::string_view digits(digit_buffer.data(), count);
  // The value is 0.digits × 10^(exponent + 1).
  const int point = exponent + 1;
  if (negative) put("-");
  if (point <= 0) {
    put("0.");
    put_zeros(static_cast<std::size_t>(-point));
    put(digits);
  } else if (static_cast<std::size_t>(point) >= count) {
    put(digits);
    put_zeros(static_cast<std::size_t>(point) - count);
  } else {
    put(digits.substr(0, static_cast<std::size_t>(point)));
    put(".");
    put(digits.substr(static_cast<std::size_t>(point)));
  }
  return out;
}

template <class Float>
char* shortest_into(Float value, char* out) {
  const auto put = [out](std::string_view text) { return std::copy(text.begin(), text.end(), out); };
  if (std::isnan(value)) return put("NaN");
  if (std::isinf(value)) return put(value < 0 ? "-inf" : "inf");
  if (value == 0) return put(std::signbit(value) ? "-0" : "0");
  // Below 2^digits the integers lie at most one apart, so no decimal with fewer digits
  // reads back as the same value: an integer's shortest form is its own digits. Most
  // operands of a stamp are such integers, and this spares them the scientific detour.
  constexpr Float kExactIntegers = Float(std::uint64_t{1} << std::numeric_limits<Float>::digits);
  if (std::fabs(value) < kExactIntegers && std::trunc(value) == value)
    return std::to_chars(out, out + 24, static_cast<std::int64_t>(value)).ptr;
  char buffer[64];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  return positional_from_scientific(std::string_view(buffer, static_cast<std::size_t>(end - buffer)), out);
}

}  // namespace

std::string shortest_decimal(double value) {
  std::array<char, kMaxDoubleDecimal> text;
  return std::string(text.data(), shortest_into(value, text.data()));
}

std::string shortest_decimal(float value) {
  std::array<char, kMaxFloatDecimal> text;
  return std::string(text.data(), shortest_into(value, text.data()));
}

char* shortest_decimal_into(float value, char* out) { return shortest_into(value, out); }

char* shortest_decimal_into(double value, char* out) { return shortest_into(value, out); }

unsigned long long saturating_to_u64(double value) {
  if (!(value > 0)) return 0;  // NaN, zero and negatives
  if (value >= 18446744073709551616.0) return std::numeric_limits<unsigned long long>::max();
  return static_cast<unsigned long long>(value);
}

unsigned int saturating_to_u32(double value) {
  if (!(value > 0)) return 0;
  if (value >= 4294967295.0) return std::numeric_limits<unsigned int>::max();
  return static_cast<unsigned int>(value);
}

}  // namespace support
