#include "deskmill/src/core/winansi_text.h"

#include <gtest/gtest.h>

namespace deskmill {
namespace {

TEST(WinAnsiText, EveryCodeOfWindows1252AndNothingElse) {
  struct Case {
    std::string utf8;
    std::string codes;
    std::u32string unshown;
  };
  const Case cases[] = {
      {"plain ASCII\r\n[x]", "plain ASCII\r\n[x]", U""},
      {"Müller", "M\xFCller", U""},
      {"\u00A0¡ÿ", "\xA0\xA1\xFF", U""},
      // The 27 characters Windows-1252 puts at 0x80 to 0x9F.
      {"€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ",
       "\x80\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8E\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9E\x9F",
       U""},
      // The C1 controls are not those glyphs, and the unassigned codes stay unassigned.
      {"\u0080\u0081\u008D\u009F", "????", U"\u0080\u0081\u008D\u009F"},
      {"ΩЖΩ日本", "?????", U"ΩЖ日本"},
      {"a\xC3(b", "a?(b", U"\uFFFD"},
      {"😀", "?", U"😀"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    const WinAnsiText text = ToWinAnsi(c.utf8);
    EXPECT_EQ(text.codes, c.codes);
    EXPECT_EQ(text.unshown, c.unshown);
  }
}

TEST(WinAnsiText, UnshownCharactersAreNamedByTheirCodePointsAndCappedInTheLog) {
  std::u32string unshown = U"Ω";
  AddUnshown(unshown, U"ЖΩ\u0085Ж");
  EXPECT_EQ(unshown, U"ΩЖ\u0085");
  EXPECT_EQ(DescribeUnshown(unshown), "Ω (U+03A9), Ж (U+0416), (U+0085)");
  EXPECT_EQ(DescribeUnshown(U"ΩЖ日", 2), "Ω (U+03A9), Ж (U+0416) and 1 more");
}

}  // namespace
}  // namespace deskmill
