#include "deskmill/src/core/fonts/winansi_text.h"

#include <gtest/gtest.h>

#include "support/src/text_encoding.h"

namespace deskmill {
namespace {

TEST(WinAnsiText, EveryCodeOfWindows1252AndNothingElse) {
  struct Case {
    std::string utf8;
    std::string codes;
    UnshownCharacters unshown;
  };
  const Case cases[] = {
      {"plain ASCII\r\n[x]", "plain ASCII\r\n[x]", {}},
      {"Müller", "M\xFCller", {}},
      {"\u00A0¡ÿ", "\xA0\xA1\xFF", {}},
      // The 27 characters Windows-1252 puts at 0x80 to 0x9F.
      {"€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ",
       "\x80\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8E\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9E\x9F",
       {}},
      // The C1 controls are not those glyphs, and the unassigned codes stay unassigned.
      {"\u0080\u0081\u008D\u009F", "????", {0x80, 0x81, 0x8D, 0x9F}},
      {"ΩЖΩ日本", "?????", UnshownCharacters{U'Ω', U'Ж', U'日', U'本'}},
      {"a\xC3(b", "a?(b", {0xFFFD}},
      // Line breaks stay for the writers to split at; tab and the other controls have no glyph.
      {"a\tb\x01\x7F\r\nc", "a?b??\r\nc", {0x09, 0x01, 0x7F}},
      {"😀", "?", {0x1F600}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    const WinAnsiText text = ToWinAnsi(c.utf8);
    EXPECT_EQ(text.codes, c.codes);
    EXPECT_EQ(text.unshown, c.unshown);
  }
}

TEST(WinAnsiText, UnshownCharactersAreNamedByTheirCodePointsAndCappedInTheLog) {
  EXPECT_EQ(DescribeUnshown({U'Ж', U'Ω', 0x85}), "(U+0085), Ω (U+03A9), Ж (U+0416)");
  EXPECT_EQ(DescribeUnshown({U'Ω', U'Ж', U'日'}, 2), "Ω (U+03A9), Ж (U+0416) and 1 more");
}

// A template of many distinct characters without a code is collected quickly.
TEST(WinAnsiText, TwoHundredThousandDistinctCharactersAreEachCountedOnce) {
  std::u32string characters;
  for (char32_t c = 0x10000; characters.size() < 200000; ++c) characters += c;
  std::string utf8;
  for (const char32_t c : characters) utf8 += support::code_point_to_utf8(c);
  const WinAnsiText text = ToWinAnsi(utf8 + utf8);
  EXPECT_TRUE(text.codes == std::string(400000, '?'));
  EXPECT_EQ(text.unshown.size(), 200000u);
  EXPECT_TRUE(DescribeUnshown(text.unshown).ends_with(" and 199980 more"));
}

}  // namespace
}  // namespace deskmill
