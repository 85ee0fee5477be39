#include "deskmill/src/core/fonts/winansi_text.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <optional>

#include "support/src/text_encoding.h"
#include "support/src/winansi.h"

namespace deskmill {
namespace {

constexpr char kReplacement = '?';

// CR and LF end lines, which the writers split at after the conversion.
std::optional<char> CodeOf(char32_t character) {
  if (character == '\r' || character == '\n') return static_cast<char>(character);
  const std::optional<std::uint8_t> code = support::winansi_code(character);
  if (!code) return std::nullopt;
  return static_cast<char>(*code);
}

bool IsControl(char32_t character) { return character < 0x20 || (character >= 0x7F && character <= 0x9F); }

bool IsPrintableAsciiOrLineBreak(char c) { return (c >= 0x20 && c <= 0x7E) || c == '\r' || c == '\n'; }

}  // namespace

WinAnsiText ToWinAnsi(std::string_view utf8) {
  // Most labels are plain ASCII, which is its own code.
  if (std::all_of(utf8.begin(), utf8.end(), IsPrintableAsciiOrLineBreak)) return {std::string(utf8), {}};
  WinAnsiText text;
  const std::u32string characters = support::utf8_to_code_points(utf8);
  text.codes.reserve(characters.size());
  for (const char32_t character : characters) {
    if (const std::optional<char> code = CodeOf(character)) {
      text.codes += *code;
    } else {
      text.codes += kReplacement;
      text.unshown.insert(character);
    }
  }
  return text;
}

std::string DescribeUnshown(const UnshownCharacters& unshown, std::size_t most) {
  std::string out;
  std::size_t listed = 0;
  for (const char32_t character : unshown) {
    if (listed == most) break;
    if (listed++ > 0) out += ", ";
    // A control character would disturb the log line; its number names it.
    if (!IsControl(character)) out += support::code_point_to_utf8(character) + " ";
    out += fmt::format("(U+{:04X})", static_cast<std::uint32_t>(character));
  }
  if (unshown.size() > most) out += fmt::format(" and {} more", unshown.size() - most);
  return out;
}

}  // namespace deskmill
