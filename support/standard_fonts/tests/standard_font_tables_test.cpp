/*
 * Checks the font tables against the WinAnsi rule and against their own indexing: glyphs exactly
 * where some character is encoded, positive widths, kerning answered for exactly the listed pairs,
 * and the shared tables of the oblique Helvetica and Courier faces.
 */
#include "support/standard_fonts/src/standard_font_tables.h"

#include <gtest/gtest.h>

#include <bitset>

#include "support/src/winansi.h"
#include "support/standard_fonts/src/standard_fonts.h"

namespace support::standard_fonts {
namespace {

// The codes some character is written as: exactly these have glyphs in every font.
std::bitset<256> encoded_codes() {
  std::bitset<256> codes;
  // Every table character lies below U+10000, so this scan reaches each code winansi_code can
  // give.
  for (char32_t character = 0; character < 0x10000; ++character)
    if (const auto code = winansi_code(character)) codes.set(*code);
  return codes;
}

TEST(StandardFontTables, EveryCodeACharacterIsWrittenAsHasAGlyphAndNoOtherDoes) {
  const std::bitset<256> encoded = encoded_codes();
  // The codes without a character are 0x00 to 0x1F, 0x7F and the five unassigned slots of 0x80 to
  // 0x9F.
  EXPECT_EQ(encoded.count(), 256u - 32 - 6);
  for (const StandardFont& font : kStandardFonts)
    for (int code = 0; code < 256; ++code) {
      const bool has_glyph = font.tables.has_glyph(static_cast<std::uint8_t>(code));
      ASSERT_EQ(has_glyph, encoded[code]) << font.postscript_name << " " << code;
      if (has_glyph) {
        ASSERT_GT(font.tables.widths[code], 0) << font.postscript_name << " " << code;
      }
    }
}

// The lookup searches one row by binary search: it answers right only when the rows
// index the pairs and each row rises strictly.
TEST(StandardFontTables, KerningAnswersExactlyThePairsOfTheTable) {
  for (const StandardFont& font : kStandardFonts) {
    const FontTables& tables = font.tables;
    ASSERT_EQ(tables.rows[256], tables.pairs.size()) << font.postscript_name;
    std::size_t non_zero = 0;
    // All 65536 pairs are asked, so an entry the binary search misses changes the count.
    for (int left = 0; left < 256; ++left)
      for (int right = 0; right < 256; ++right)
        non_zero += tables.kerning(static_cast<std::uint8_t>(left), static_cast<std::uint8_t>(right)) != 0;
    EXPECT_EQ(non_zero, tables.pairs.size()) << font.postscript_name;
    for (const KerningPair& pair : tables.pairs) {
      // A stored zero could not be told apart from a missing pair in the count above.
      ASSERT_NE(pair.value, 0);
      ASSERT_TRUE(tables.has_glyph(pair.left) && tables.has_glyph(pair.right));
      ASSERT_EQ(tables.kerning(pair.left, pair.right), pair.value)
          << font.postscript_name << " " << int(pair.left) << "," << int(pair.right);
    }
  }
}

TEST(StandardFontTables, ObliqueHelveticaAndEveryCourierShareTheirFamilysTables) {
  // Indices follow the order of kStandardFonts: 6 and 7 are the oblique Helvetica faces, 8 to 11
  // the Courier faces.
  EXPECT_EQ(&kStandardFonts[6].tables, &kHelvetica);
  EXPECT_EQ(&kStandardFonts[7].tables, &kHelveticaBold);
  for (const std::size_t courier : {8u, 9u, 10u, 11u}) EXPECT_EQ(&kStandardFonts[courier].tables, &kCourier);
  EXPECT_TRUE(kCourier.pairs.empty());
}

}  // namespace
}  // namespace support::standard_fonts
