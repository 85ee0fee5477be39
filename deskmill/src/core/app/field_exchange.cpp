/*
 * Reads number fields in two steps. FieldBytes narrows the wide text to ASCII bytes without
 * surrounding spaces and tabs. A strict form check then admits only plain decimal text before
 * from_chars converts it. Values beyond a type's range come back as that range's end.
 * NotANumberMessage retries the text with its single comma made a point and, when that parses,
 * names the intended number.
 */
#include "deskmill/src/core/app/field_exchange.h"

#include <charconv>
#include <limits>

#include "deskmill/src/core/app/text.h"
#include "support/src/number_text.h"

namespace deskmill {
namespace {

bool IsFieldBlank(char c) { return c == ' ' || c == '\t'; }

// The text without its surrounding blanks, as bytes; none when it holds a character
// outside the ASCII range (no digit of ours is one).
std::optional<std::string> FieldBytes(std::wstring_view text) {
  std::string bytes;
  for (const wchar_t c : text) {
    // wchar_t may be signed, so both ends are tested.
    if (c < 0 || c > 0x7F) return std::nullopt;
    bytes += static_cast<char>(c);
  }
  std::size_t first = 0;
  while (first < bytes.size() && IsFieldBlank(bytes[first])) ++first;
  std::size_t last = bytes.size();
  while (last > first && IsFieldBlank(bytes[last - 1])) --last;
  // All-blank text gives an empty string, which both parsers refuse.
  return bytes.substr(first, last - first);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Optional sign, digits with at most one point (at least one digit), optional exponent.
bool IsDecimalForm(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  bool point = false;
  // ".5" and "5." pass and "." fails; "1e" fails and "1e+3" passes; "inf" and "0x1" stop early and
  // fail the end test.
  for (; i < text.size(); ++i) {
    if (IsDigit(text[i])) {
      ++digits;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t exponent_start = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    if (i == exponent_start) return false;
  }
  return i == text.size();
}

}  // namespace

std::optional<double> ParseDecimalField(std::wstring_view text) {
  std::optional<std::string> bytes = FieldBytes(text);
  if (!bytes || !IsDecimalForm(*bytes)) return std::nullopt;
  std::string_view number = *bytes;
  // from_chars takes a leading minus but no plus.
  if (number.front() == '+') number.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error == std::errc::result_out_of_range) {
    // Too large to hold: as large as a double goes, which no range takes.
    return number.front() == '-' ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
  }
  // A form that passed, but that from_chars reads only in part, is refused.
  if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return value;
}

std::optional<std::int64_t> ParseIntegerField(std::wstring_view text) {
  std::optional<std::string> bytes = FieldBytes(text);
  if (!bytes || bytes->empty()) return std::nullopt;
  std::string_view number = *bytes;
  const bool negative = number.front() == '-';
  if (number.front() == '+' || negative) number.remove_prefix(1);
  if (number.empty()) return std::nullopt;
  // Only digits remain, so from_chars reads the whole text.
  for (const char c : number)
    if (!IsDigit(c)) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  // "-9223372036854775808" overflows as digits and so gives the minimum, which is its own value;
  // "-0" gives 0.
  if (error == std::errc::result_out_of_range)
    return negative ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
  return negative ? -value : value;
}

std::wstring NotANumberMessage(std::wstring_view text) {
  std::wstring with_point(text);
  const std::size_t comma = with_point.find(L',');
  // No comma, or several as in "1,000,5", gives the plain message.
  if (comma == std::wstring::npos || with_point.find(L',', comma + 1) != std::wstring::npos)
    return std::wstring(kEnterANumber);
  with_point[comma] = L'.';
  // "0,5" becomes "0.5" and parses; "a,b" does not.
  if (!ParseDecimalField(with_point)) return std::wstring(kEnterANumber);
  // Both hold, since the two texts differ only at the comma and the second one parsed.
  const std::optional<std::string> typed = FieldBytes(text);
  const std::optional<std::string> meant = FieldBytes(with_point);
  return std::wstring(kEnterANumber) + L" The decimal mark is a point: " + Utf8ToWide(*meant) + L", not " +
         Utf8ToWide(*typed) + L".";
}

std::wstring NumberRangeMessage(double min, double max) {
  return L"Enter a number between " + Utf8ToWide(support::shortest_decimal(min)) + L" and " +
         Utf8ToWide(support::shortest_decimal(max)) + L".";
}

std::wstring IntegerRangeMessage(std::int64_t min, std::int64_t max) {
  return L"Enter an integer between " + std::to_wstring(min) + L" and " + std::to_wstring(max) + L".";
}

}  // namespace deskmill
