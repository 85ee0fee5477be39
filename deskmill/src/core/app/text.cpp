/*
 * Converts text between UTF-8 and wide strings, and provides small helpers: ASCII-only
 * lowercasing, conversion between CRLF and LF line breaks, trimming of blanks, and taking the last
 * part of a slash-separated path. Wide text is read as one code point per unit, with UTF-16
 * surrogate pairs joined and invalid values replaced by U+FFFD before it is encoded as UTF-8.
 */
#include "deskmill/src/core/app/text.h"

#include <type_traits>
#include <utility>

#include "support/src/text_encoding.h"

namespace deskmill {

std::wstring Utf8ToWide(std::string_view utf8) {
  const std::u32string code_points = support::utf8_to_code_points(utf8);
  // Each code point becomes one wchar_t.
  return std::wstring(code_points.begin(), code_points.end());
}

// Only A to Z change; any other character, including letters outside ASCII, is returned unchanged.
wchar_t AsciiLower(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::wstring AsciiLowered(std::wstring_view text) {
  std::wstring lowered(text);
  for (wchar_t& c : lowered) c = AsciiLower(c);
  return lowered;
}

std::u32string CodePointsOf(std::wstring_view wide) {
  std::u32string units;
  units.reserve(wide.size());
  // wchar_t may be signed; a negative unit is no character either.
  for (const wchar_t unit : wide) units += static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(unit));
  // A UTF-16 pair that reached a 32-bit wide string is still one character.
  std::u32string code_points = support::join_surrogate_pairs(std::move(units));
  for (char32_t& code_point : code_points) {
    // An unpaired surrogate such as 0xD800, or a value above 0x10FFFF such as 0x110000, becomes
    // U+FFFD.
    if (support::is_surrogate(code_point) || code_point > 0x10FFFF) code_point = 0xFFFD;
  }
  return code_points;
}

std::string WideToUtf8(std::wstring_view wide) {
  std::string utf8;
  // One byte per unit is only a starting size; characters outside ASCII take more bytes.
  utf8.reserve(wide.size());
  for (const char32_t code_point : CodePointsOf(wide)) utf8 += support::code_point_to_utf8(code_point);
  return utf8;
}

std::string LastPathComponent(std::string_view path) {
  const auto slash = path.rfind('/');
  // "a/b/c.pdf" gives "c.pdf", a path ending in "/" gives an empty string, and a path without a
  // slash is returned whole.
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::wstring WithCrLfBreaks(std::wstring_view text) {
  std::wstring broken;
  broken.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a bare \n gets a \r in front, so "a\r\nb\nc" becomes "a\r\nb\r\nc" and no pair is
    // doubled.
    if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r')) broken += L'\r';
    broken += text[i];
  }
  return broken;
}

std::wstring WithLineFeedBreaks(std::wstring_view text) {
  std::wstring broken;
  broken.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A \r is dropped only when a \n follows it; a lone \r is kept.
    if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') continue;
    broken += text[i];
  }
  return broken;
}

std::string Trim(std::string_view text, std::string_view blanks) {
  const auto first = text.find_first_not_of(blanks);
  // Text that is empty or made only of blanks trims to an empty string.
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(blanks);
  // With the default blanks, "  ab \n" gives "ab".
  return std::string(text.substr(first, last - first + 1));
}

namespace {
constexpr std::string_view kBlanks = " \r\n\t";
}  // namespace

std::string TrimBlanks(std::string_view text) { return Trim(text, kBlanks); }

// Only leading blanks go; text made only of blanks gives an empty string.
std::string TrimLeftBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(kBlanks);
  return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

// Only trailing blanks go: "ab \r\n" gives "ab".
std::string TrimRightBlanks(std::string_view text) {
  const auto last = text.find_last_not_of(kBlanks);
  return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

}  // namespace deskmill
