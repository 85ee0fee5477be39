#include "deskmill/src/core/fonts/winansi_text.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "support/src/text_encoding.h"

namespace deskmill {
namespace {

constexpr char kReplacement = '?';

// Codes 0x80 to 0x9F; 0 where Windows-1252 leaves the code unassigned.
constexpr std::array<char32_t, 32> kCodes80To9F = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

std::optional<char> CodeOf(char32_t character) {
  // U+0080 to U+009F are control characters, not the glyphs Windows-1252 puts there.
  if (character < 0x80 || (character >= 0xA0 && character <= 0xFF)) return static_cast<char>(character);
  const auto found = std::find(kCodes80To9F.begin(), kCodes80To9F.end(), character);
  if (found == kCodes80To9F.end()) return std::nullopt;
  return static_cast<char>(0x80 + (found - kCodes80To9F.begin()));
}

bool IsControl(char32_t character) { return character < 0x20 || (character >= 0x7F && character <= 0x9F); }

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

WinAnsiText ToWinAnsi(std::string_view utf8) {
  // Most labels are plain ASCII, which is its own code.
  if (IsAscii(utf8)) return {std::string(utf8), {}};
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
