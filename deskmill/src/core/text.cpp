/*
 * Converts between UTF-8 and wide strings through code points, takes the last "/"-separated part
 * of a path, and trims blanks from text. The trims count only space, carriage return, line feed
 * and tab as blanks, which is narrower than IsTemplateBlank.
 */
#include "deskmill/src/core/text.h"

#include "support/src/text_encoding.h"

namespace deskmill {

std::wstring Utf8ToWide(std::string_view utf8) {
  const std::u32string code_points = support::utf8_to_code_points(utf8);
  return std::wstring(code_points.begin(), code_points.end());
}

std::string WideToUtf8(std::wstring_view wide) {
  std::string utf8;
  // Each unit yields at least one byte, so the wide length is a lower bound on the size.
  utf8.reserve(wide.size());
  for (const wchar_t unit : wide) utf8 += support::code_point_to_utf8(static_cast<char32_t>(unit));
  return utf8;
}

std::string LastPathComponent(std::string_view path) {
  // A path without "/" is returned whole; one ending in "/" gives an empty string.
  const auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string Trim(std::string_view text, std::string_view blanks) {
  const auto first = text.find_first_not_of(blanks);
  // Empty text, or text made only of blanks, gives an empty string.
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(blanks);
  return std::string(text.substr(first, last - first + 1));
}

namespace {
constexpr std::string_view kBlanks = " \r\n\t";
}  // namespace

std::string TrimBlanks(std::string_view text) { return Trim(text, kBlanks); }

std::string TrimLeftBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(kBlanks);
  return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

std::string TrimRightBlanks(std::string_view text) {
  const auto last = text.find_last_not_of(kBlanks);
  return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

}  // namespace deskmill
