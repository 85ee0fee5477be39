#include "support/src/winansi.h"

#include <algorithm>
#include <array>

namespace support {
namespace {

// Codes 0x80 to 0x9F; 0 where Windows-1252 leaves the code unassigned.
constexpr std::array<char32_t, 32> kCodes80To9F = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

std::optional<std::uint8_t> winansi_code(char32_t character) {
  // U+0080 to U+009F are control characters, not the glyphs Windows-1252 puts there.
  if ((character >= 0x20 && character <= 0x7E) || (character >= 0xA0 && character <= 0xFF))
    return static_cast<std::uint8_t>(character);
  if (character == 0) return std::nullopt;  // the unassigned slots of the table
  const auto found = std::find(kCodes80To9F.begin(), kCodes80To9F.end(), character);
  if (found == kCodes80To9F.end()) return std::nullopt;
  return static_cast<std::uint8_t>(0x80 + (found - kCodes80To9F.begin()));
}

}  // namespace support
