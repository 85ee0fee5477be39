/*
 * Checks that blank_font gives a font dictionary a new Encoding whose Differences array maps a run
 * of codes to /space, kept within single-byte codes, and that an object which is not a dictionary
 * is left unchanged. blanked_range runs blank_font and reduces the result to the start code and
 * the count of space names that each case compares.
 */
#include "pagemill/src/undo/fonts.h"

#include <gtest/gtest.h>

namespace pagemill::undo {
namespace {

namespace cos = pdfkiln::cos;

// The Differences array a font gets: its first code and the number of /space names.
std::pair<double, std::size_t> blanked_range(cos::Object font) {
  cos::NullResolver resolver;
  blank_font(resolver, font);
  const cos::Object* encoding = font.as_dictionary()->get("Encoding");
  EXPECT_NE(encoding, nullptr);
  const cos::Dictionary& dictionary = *encoding->as_dictionary();
  EXPECT_EQ(*dictionary.get("Type"), cos::Object("Encoding"));
  const cos::Array& differences = *dictionary.get("Differences")->as_array();
  // Element 0 is the start code, and every later element must be the name space, so the size minus
  // one is the length of the range.
  for (std::size_t i = 1; i < differences.size(); ++i) EXPECT_EQ(differences[i], cos::Object("space"));
  return {*differences[0].as_number(), differences.size() - 1};
}

TEST(BlankFont, EveryCodeOfTheFontsRangeWithinOneByteBecomesASpace) {
  struct Case {
    cos::Dictionary font;
    double first;
    std::size_t spaces;
  };
  // A font with no range gets all 256 codes from 0. A LastChar of 60000 stops at 255, so the range
  // is 32..255, which is 224 codes. A FirstChar of 300 becomes the single code 255. A LastChar
  // below FirstChar gives no spaces. A negative or non-numeric bound falls back to 0..255. A
  // FirstChar of 65.7 is cut to 65, which gives 65..66, and this replaces the named encoding.
  const Case cases[] = {
      {{{"Type", "Font"}, {"Subtype", "Type1"}, {"BaseFont", "Helvetica"}}, 0, 256},
      {{{"FirstChar", 32}, {"LastChar", 126}}, 32, 95},
      {{{"FirstChar", 32}, {"LastChar", 60000}}, 32, 224},
      {{{"FirstChar", 300}, {"LastChar", 400}}, 255, 1},
      {{{"FirstChar", 100}, {"LastChar", 50}}, 100, 0},
      {{{"FirstChar", -5}, {"LastChar", "bad"}}, 0, 256},
      {{{"Encoding", "WinAnsiEncoding"}, {"FirstChar", 65.7}, {"LastChar", 66}}, 65, 2},
  };
  for (const Case& c : cases) {
    // Each failure is labelled with the font's own text, so the failing row can be identified.
    SCOPED_TRACE(c.font.text());
    const auto [first, spaces] = blanked_range(c.font);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(spaces, c.spaces);
  }
}

TEST(BlankFont, LeavesWhatIsNoDictionaryAlone) {
  cos::NullResolver resolver;
  cos::Object not_a_font = cos::Array{1, 2};
  blank_font(resolver, not_a_font);
  EXPECT_EQ(not_a_font, cos::Object(cos::Array{1, 2}));
}

}  // namespace
}  // namespace pagemill::undo
