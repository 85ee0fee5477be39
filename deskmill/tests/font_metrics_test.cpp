/*
 * Checks the built-in metrics of the twelve base fonts through GetBaseFontMetrics. It covers
 * widths and kerning by character code, names and styles by index, the exception for indexes past
 * the last font, and the sharing of measurements between related faces. The
 * NamesAndStylesByFontIndex table fixes the index order: Times is at 0 to 3, Helvetica at 4 to 7
 * and Courier at 8 to 11, and within each family style 0 to 3 runs regular, bold, italic or
 * oblique, then bold italic or bold oblique.
 */
#include "deskmill/src/core/fonts/font_metrics.h"

#include <gtest/gtest.h>

#include <utility>

namespace deskmill {
namespace {

constexpr unsigned kTimesRoman = 0;
constexpr unsigned kTimesBold = 1;
constexpr unsigned kHelvetica = 4;
constexpr unsigned kHelveticaBold = 5;
constexpr unsigned kHelveticaOblique = 6;
constexpr unsigned kHelveticaBoldOblique = 7;
constexpr unsigned kCourier = 8;

// A width row has no second code.
constexpr int kWidth = -1;

// Each row asks either Width, when second is kWidth, or Kerning, in thousandths of the point size.
// Codes below 32 are 0 wide and never kern. Codes keep only their low byte, so 0x141 acts as 'A',
// 0x156 as 'V' and -1 as 255. The undefined codes 127, 129, 141 and 157 take the bullet's width of
// 350. No-break space and soft hyphen measure like space and hyphen, and no-break space also kerns
// like space. Pairs absent from the table give 0.
TEST(FontMetrics, TellingWidthsAndKerningPairs) {
  const struct {
    unsigned font;
    int first;
    int second;
    int expected;
    const char* what;
  } cases[] = {
      {kTimesRoman, ' ', kWidth, 250, "Times-Roman space"},
      {kTimesRoman, 'A', kWidth, 722, "Times-Roman A"},
      {kTimesRoman, 'a', kWidth, 444, "Times-Roman a"},
      {kHelvetica, ' ', kWidth, 278, "Helvetica space"},
      {kHelvetica, 'A', kWidth, 667, "Helvetica A"},
      {kHelvetica, 'a', kWidth, 556, "Helvetica a"},
      {kHelveticaBold, 'A', kWidth, 722, "Helvetica-Bold A"},
      {kCourier, 'W', kWidth, 600, "Courier W"},
      {kTimesRoman, '\t', kWidth, 0, "tab: a control below 32"},
      {kTimesRoman, '\n', kWidth, 0, "line feed"},
      {kTimesRoman, 0, kWidth, 0, "code 0"},
      {kTimesRoman, 255, kWidth, 500, "ydieresis, the table's last entry"},
      {kTimesRoman, 160, kWidth, 250, "no-break space has the width of space"},
      {kHelvetica, 160, kWidth, 278, "no-break space has the width of space"},
      {kTimesRoman, 173, kWidth, 333, "soft hyphen has the width of hyphen"},
      {kTimesRoman, 128, kWidth, 500, "Euro"},
      {kTimesRoman, 127, kWidth, 350, "undefined 127: bullet's width"},
      {kHelvetica, 129, kWidth, 350, "undefined 129: bullet's width"},
      {kTimesBold, 141, kWidth, 350, "undefined 141: bullet's width"},
      {kHelveticaBold, 157, kWidth, 350, "undefined 157: bullet's width"},
      {kTimesRoman, 149, kWidth, 350, "bullet itself"},
      {kTimesRoman, 0x100 + 'A', kWidth, 722, "a width code above 255 keeps its low byte"},
      {kTimesRoman, -1, kWidth, 500, "-1 keeps its low byte 255"},
      {kHelvetica, 'A', 'V', -70, "Helvetica A V"},
      {kHelvetica, 'A', 'T', -120, "Helvetica A T"},
      {kHelvetica, ' ', 'T', -50, "Helvetica space T"},
      {kTimesRoman, 'A', 'V', -135, "Times-Roman A V"},
      {kTimesRoman, 'P', ',', -111, "Times-Roman P comma"},
      {kHelveticaOblique, 'A', 'V', -70, "Helvetica-Oblique kerns like Helvetica"},
      {kHelveticaBoldOblique, 'A', 'V', -80, "Helvetica-BoldOblique kerns like Helvetica-Bold"},
      {kHelvetica, 160, 'T', -50, "no-break space kerns like space"},
      {kTimesRoman, 0x141, 0x156, -135, "kerning codes above 255 keep their low byte"},
      {kTimesRoman, 'V', 'A', -135, "Times-Roman V A"},
      {kTimesRoman, 'A', 'B', 0, "a pair that does not kern"},
      {kTimesRoman, 'A', '\n', 0, "a control never kerns"},
      {kTimesRoman, ' ', ' ', 0, "the table's first keys neighbour"},
      {kTimesRoman, 255, 255, 0, "beyond the table's last key"},
      {kCourier, 'A', 'V', 0, "Courier never kerns"},
  };
  for (const auto& c : cases) {
    const FontMetrics& metrics = GetBaseFontMetrics(c.font);
    // As a second code, the sentinel -1 selects the width query, and any other value is the pair's
    // second code.
    const int got = c.second == kWidth ? metrics.Width(c.first) : metrics.Kerning(c.first, c.second);
    EXPECT_EQ(got, c.expected) << c.what;
  }
}

// Every face has the same table layout, codes 32 to 255. That gives CodeCount 224 (256 − 32), and
// Widths()[223] is the entry Width(255) reads.
TEST(FontMetrics, NamesAndStylesByFontIndex) {
  const struct {
    const char* postscript_name;
    int style;
  } fonts[kBaseFontCount] = {
      {"Times-Roman", 0},       {"Times-Bold", 1},
      {"Times-Italic", 2},      {"Times-BoldItalic", 3},
      {"Helvetica", 0},         {"Helvetica-Bold", 1},
      {"Helvetica-Oblique", 2}, {"Helvetica-BoldOblique", 3},
      {"Courier", 0},           {"Courier-Bold", 1},
      {"Courier-Oblique", 2},   {"Courier-BoldOblique", 3},
  };
  for (unsigned index = 0; index < kBaseFontCount; ++index) {
    const FontMetrics& metrics = GetBaseFontMetrics(index);
    EXPECT_STREQ(metrics.PostScriptName(), fonts[index].postscript_name) << index;
    EXPECT_EQ(metrics.Style(), fonts[index].style) << index;
    EXPECT_EQ(metrics.FirstCode(), 32) << index;
    EXPECT_EQ(metrics.CodeCount(), 224) << index;
    EXPECT_EQ(metrics.Width(255), metrics.Widths()[223]) << index;
  }
}

// Indexes from 12 up throw NoSuchBaseFontException carrying the rejected index, including unsigned
// -1, which wraps to the largest unsigned value. Reaching ADD_FAILURE means nothing was thrown.
TEST(FontMetrics, IndexBeyondTheTwelveFontsThrows) {
  for (const unsigned index : {12u, 13u, 1000u, static_cast<unsigned>(-1)}) {
    try {
      GetBaseFontMetrics(index);
      ADD_FAILURE() << index << " gave a font";
    } catch (const NoSuchBaseFontException& e) {
      EXPECT_STREQ(e.what(), "No such base font.");
      EXPECT_EQ(e.index(), index);
    }
  }
}

// Indexes 8 to 11 are the four Courier faces. Every code from 32 is 600 units, and no pair with a
// first code from 32 kerns. ASSERT stops at the first mismatch rather than reporting thousands of
// them.
TEST(FontMetrics, CourierIs600EverywhereAndNeverKerns) {
  for (unsigned index = 8; index < kBaseFontCount; ++index) {
    const FontMetrics& metrics = GetBaseFontMetrics(index);
    for (int first = 32; first < 256; ++first) {
      ASSERT_EQ(metrics.Width(first), 600) << metrics.PostScriptName() << " " << first;
      for (int second = 0; second < 256; ++second) ASSERT_EQ(metrics.Kerning(first, second), 0);
    }
  }
}

// Each oblique Helvetica face returns its upright face's width and kerning for every code and
// every pair from 0 to 255.
TEST(FontMetrics, ObliqueFontsMeasureLikeTheUprightOnes) {
  const std::pair<unsigned, unsigned> pairs[] = {{kHelvetica, kHelveticaOblique},
                                                 {kHelveticaBold, kHelveticaBoldOblique}};
  for (const auto& [upright, oblique] : pairs) {
    const FontMetrics& a = GetBaseFontMetrics(upright);
    const FontMetrics& b = GetBaseFontMetrics(oblique);
    for (int first = 0; first < 256; ++first) {
      ASSERT_EQ(a.Width(first), b.Width(first)) << first;
      for (int second = 0; second < 256; ++second) ASSERT_EQ(a.Kerning(first, second), b.Kerning(first, second));
    }
  }
}

}  // namespace
}  // namespace deskmill
