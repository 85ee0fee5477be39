/*
 * Checks winansi_code across every Unicode code point. It must map printable ASCII and 0xA0 to
 * 0xFF to themselves, and map the 27 typographic characters in the table to their bytes from 0x80
 * to 0x9F. Everything else must get no code.
 */
#include "support/src/winansi.h"

#include <gtest/gtest.h>

#include <map>

namespace support {
namespace {

TEST(WinAnsi, EveryGlyphOfWindows1252AndNothingElse) {
  // The characters Windows-1252 puts at 0x80 to 0x9F; 0x81, 0x8D, 0x8F, 0x90 and 0x9D
  // are unassigned.
  const std::map<char32_t, std::uint8_t> typographic = {
      {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86},
      {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C},
      {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95},
      {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B},
      {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F}};
  int mapped = 0;
  // Scanning all 0x110000 code points catches any stray mapping, not only the listed ones.
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    const auto code = winansi_code(c);
    if (!code) continue;
    ++mapped;
    if (const auto found = typographic.find(c); found != typographic.end()) {
      EXPECT_EQ(*code, found->second) << std::hex << std::uint32_t(c);
    } else {
      EXPECT_TRUE((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF)) << std::hex << std::uint32_t(c);
      // Outside the typographic block, the code must equal the code point itself.
      EXPECT_EQ(*code, c);
    }
  }
  // 95 printable ASCII characters (0x20 to 0x7E), 27 typographic ones and 96 from 0xA0 to 0xFF
  // make 218 in all.
  EXPECT_EQ(mapped, 95 + 27 + 96);
}

TEST(WinAnsi, ControlsLigaturesAndOtherScriptsHaveNoCode) {
  // As code points, 0x81 and 0x9F have no code: 0x81 is unassigned, and the byte 0x9F belongs to a
  // different character in the table.
  for (const char32_t c : {U'\t', U'\r', U'\n', char32_t{0}, char32_t{0x7F}, char32_t{0x81}, char32_t{0x9F},
                           char32_t{0xFB01}, char32_t{0xFB02}, U'Ω', U'Ж', U'日', char32_t{0x1F600}})
    EXPECT_FALSE(winansi_code(c)) << std::hex << std::uint32_t(c);
}

}  // namespace
}  // namespace support
