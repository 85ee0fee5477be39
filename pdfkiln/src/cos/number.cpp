#include "pdfkiln/src/cos/number.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "support/src/number_text.h"

namespace pdfkiln::cos {
namespace {

bool is_decimal_digit(char c) { return c >= '0' && c <= '9'; }

// The digits of an integer beyond 64 bits without sign and leading zeros.
std::string_view magnitude(std::string_view text) {
  if (text.front() == '+' || text.front() == '-') text.remove_prefix(1);
  return text.substr(std::min(text.find_first_not_of('0'), text.size()));
}

bool negative(std::string_view text) { return text.front() == '-'; }

// How far an integer lies from its nearest double. A double of 2^53 or more is an
// integer itself, and at most 2^63 for any 64-bit integer; the difference stays within
// 1024 and is computed without overflow.
std::int64_t distance_from_double(std::int64_t integer) {
  constexpr double kTwoTo63 = 9223372036854775808.0;
  const double nearest = static_cast<double>(integer);
  if (nearest >= kTwoTo63) return integer - std::numeric_limits<std::int64_t>::max() - 1;
  return integer - static_cast<std::int64_t>(nearest);
}

}  // namespace

Number Number::integer(std::uint64_t value) {
  if (value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return integer(static_cast<std::int64_t>(value));
  return Number(Value(Digits{std::make_shared<const std::string>(std::to_string(value))}));
}

std::optional<Number> Number::from_integer_text(std::string_view text) {
  std::string_view unsigned_text = text;
  if (!unsigned_text.empty() && (unsigned_text.front() == '+' || unsigned_text.front() == '-'))
    unsigned_text.remove_prefix(1);
  if (unsigned_text.empty() || !std::ranges::all_of(unsigned_text, is_decimal_digit)) return std::nullopt;
  // from_chars takes a minus but no plus.
  const std::string_view parsed = text.front() == '+' ? unsigned_text : text;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(parsed.data(), parsed.data() + parsed.size(), value);
  if (error == std::errc::result_out_of_range)
    return Number(Value(Digits{std::make_shared<const std::string>(text)}));
  return integer(value);
}

double Number::value() const {
  if (const auto* real = std::get_if<double>(&value_)) return *real;
  if (const auto* integer = std::get_if<std::int64_t>(&value_)) return static_cast<double>(*integer);
  const std::string_view text = *std::get<Digits>(value_).text;
  const std::string_view digits = magnitude(text);
  double value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error == std::errc::result_out_of_range) value = std::numeric_limits<double>::infinity();
  return negative(text) ? -value : value;
}

std::optional<std::int64_t> Number::exact_integer() const {
  if (const auto* integer = std::get_if<std::int64_t>(&value_)) return *integer;
  return std::nullopt;
}

std::uint64_t Number::saturating_u64() const {
  if (const auto* real = std::get_if<double>(&value_)) return support::saturating_to_u64(*real);
  if (const auto* integer = std::get_if<std::int64_t>(&value_))
    return *integer < 0 ? 0 : static_cast<std::uint64_t>(*integer);
  return negative(*std::get<Digits>(value_).text) ? 0 : std::numeric_limits<std::uint64_t>::max();
}

std::uint32_t Number::saturating_u32() const {
  if (const auto* real = std::get_if<double>(&value_)) return support::saturating_to_u32(*real);
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(std::min(saturating_u64(), kMax));
}

std::string Number::text() const {
  if (const auto* real = std::get_if<double>(&value_)) return support::shortest_decimal(*real);
  if (const auto* integer = std::get_if<std::int64_t>(&value_)) return std::to_string(*integer);
  return *std::get<Digits>(value_).text;
}

std::string Number::tie_key() const {
  // Negative integers beyond 64 bits, then 64-bit integers and reals by their distance
  // from the double, then positive integers beyond 64 bits; those by their magnitude,
  // its length first, the negative ones turned over so that the larger comes first.
  if (const auto* digits = std::get_if<Digits>(&value_)) {
    const std::string_view text = *digits->text;
    const std::string_view digit_run = magnitude(text);
    std::string key(1, negative(text) ? '\0' : '\2');
    const auto length = static_cast<std::uint32_t>(digit_run.size());
    for (int shift = 24; shift >= 0; shift -= 8) key += static_cast<char>((length >> shift) & 0xFF);
    key += digit_run;
    if (negative(text))
      std::ranges::transform(key.begin() + 1, key.end(), key.begin() + 1, [](char c) { return static_cast<char>(~c); });
    return key;
  }
  const auto* integer = std::get_if<std::int64_t>(&value_);
  const auto biased = static_cast<std::uint16_t>((integer ? distance_from_double(*integer) : 0) + 0x8000);
  return std::string{'\1', static_cast<char>(biased >> 8), static_cast<char>(biased & 0xFF)};
}

std::partial_ordering Number::compare(const Number& a, const Number& b) {
  if (const auto c = a.value() <=> b.value(); c != 0) return c;
  const std::string key_a = a.tie_key();
  const std::string key_b = b.tie_key();
  return key_a <=> key_b;
}

}  // namespace pdfkiln::cos
