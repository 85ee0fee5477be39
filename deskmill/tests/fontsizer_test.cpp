/*
 * Pins FontSizer's exact output and measurements using the Helvetica and Times-Roman metrics. Draw
 * writes one BT/ET text object with a Tf and a TL line, then one TJ T* line per text line, with
 * kerning and alignment offsets as numbers between strings. Measure gives the widest line's width
 * and the line count times the leading. MeasureLine measures one line through a cursor it moves
 * past the line break. Broken preconditions end the program with an assertion message.
 */
#include "deskmill/src/core/fonts/fontsizer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace deskmill {
namespace {

const FontMetrics& HelveticaMetrics() { return GetBaseFontMetrics(4); }
const FontMetrics& TimesRoman() { return GetBaseFontMetrics(0); }

// Draws with the resource name F1. The alignment defaults to left and the block width to 0.
std::string Drawn(const FontSizer& sizer, std::string_view text, int alignment = kAlignLeft, double block_width = 0) {
  std::ostringstream out;
  sizer.Draw(text, "F1", out, alignment, block_width);
  return out.str();
}

// TJ numbers are thousandths of the point size subtracted from the position. A kerning of -70 is
// therefore written as 70, and a shift to the right as a negative number. Example: H is 722 units
// and the 10-point block is 1000 units, a gap of 278, so right writes -278 and centre -139. AV in
// a 15-point block gives 1500 − 1264 = 236, and r gives (1000 − 333) / 2 = 333.5. CR, LF and CR LF
// each end one line, and a final break adds none.
TEST(FontSizer, GoldenTextObjects) {
  const FontSizer helvetica(&HelveticaMetrics(), 10, 12);
  const struct {
    std::string_view text;
    int alignment;
    double block_width;
    std::string_view lines;  // between the Tf/TL lines and ET
    const char* what;
  } cases[] = {
      {"", kAlignLeft, 0, "", "empty text: no line at all"},
      {"AV", kAlignLeft, 0, "[ (A) 70 (V) ] TJ T*\n", "a kerning pair splits the string"},
      {"AB", kAlignLeft, 0, "[ (AB) ] TJ T*\n", "codes without a pair stay in one string"},
      {"AVAT", kAlignLeft, 0, "[ (A) 70 (V) 80 (A) 120 (T) ] TJ T*\n", "every pair splits"},
      {"A\n", kAlignLeft, 0, "[ (A) ] TJ T*\n", "a final LF adds no line"},
      {"A\r\n", kAlignLeft, 0, "[ (A) ] TJ T*\n", "a final CR LF adds no line"},
      {"A\r\n\r\nB", kAlignLeft, 0, "[ (A) ] TJ T*\nT*\n[ (B) ] TJ T*\n", "CR LF CR LF: the middle line is empty"},
      {"A\rB\nC", kAlignLeft, 0, "[ (A) ] TJ T*\n[ (B) ] TJ T*\n[ (C) ] TJ T*\n", "CR and LF alone end lines"},
      {"A\n\rB", kAlignLeft, 0, "[ (A) ] TJ T*\nT*\n[ (B) ] TJ T*\n", "LF CR is two line breaks"},
      {"\n", kAlignLeft, 0, "T*\n", "a lone line break is one empty line"},
      {"A\tB", kAlignLeft, 0, "[ (A\\tB) ] TJ T*\n", "a control stays in the string"},
      {"(x)\\\xE9", kAlignLeft, 0, "[ (\\(x\\)\\\\\\351) ] TJ T*\n", "string syntax is escaped"},
      // H is 722 units: at 10 points a block of 10 points is 1000 units.
      {"H", kAlignRight, 10, "[ -278 (H) ] TJ T*\n", "right: the whole gap before the line"},
      {"H", kAlignCentre, 10, "[ -139 (H) ] TJ T*\n", "centre: half the gap"},
      {"HH", kAlignRight, 10, "[ (HH) ] TJ T*\n", "a line wider than the block gets no offset"},
      {"HH", kAlignCentre, 10, "[ (HH) ] TJ T*\n", "a line wider than the block gets no offset"},
      {"H", kAlignLeft, 10, "[ (H) ] TJ T*\n", "left ignores the block"},
      {"H", 0, 10, "[ (H) ] TJ T*\n", "an unknown alignment is left"},
      {"AV", kAlignRight, 15, "[ -236 (A) 70 (V) ] TJ T*\n", "the offset counts the kerning"},
      {"H\n\nr", kAlignCentre, 10, "[ -139 (H) ] TJ T*\nT*\n[ -333.5 (r) ] TJ T*\n", "alignment per line"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Drawn(helvetica, c.text, c.alignment, c.block_width),
              "BT\n/F1 10 Tf\n12 TL\n" + std::string(c.lines) + "ET\n")
        << c.what;
  }
}

// Numbers are written with no trailing zeros, and the space in the font name is written with the
// PDF name escape #20.
TEST(FontSizer, FontLineNumbersAndNameUseThePdfForms) {
  const FontSizer sizer(&TimesRoman(), 10.5, 12.25);
  std::ostringstream out;
  sizer.Draw("P,", "Font A", out, kAlignLeft, 0);
  EXPECT_EQ(out.str(), "BT\n/Font#20A 10.5 Tf\n12.25 TL\n[ (P) 111 (,) ] TJ T*\nET\n");
}

// Using Measure's width as the block width leaves the widest line with no offset for every font
// and size tried, while the shorter lines still shift right.
TEST(FontSizer, RightAlignmentOfTheWidestLineWritesNoOffset) {
  const std::string_view text = "Bates 000123\nVolume 7\nAVAVAV";
  for (const unsigned font : {0u, 4u, 5u, 8u}) {
    for (const double points : {7.0, 8.0, 10.0, 11.5, 12.0, 36.0}) {
      const FontSizer sizer(&GetBaseFontMetrics(font), points, points);
      const std::string drawn = Drawn(sizer, text, kAlignRight, sizer.Measure(text).width);
      const std::size_t widest = drawn.find("[ (Bates 000123) ] TJ T*\n");
      EXPECT_NE(widest, std::string::npos) << font << " at " << points << ":\n" << drawn;
      EXPECT_NE(drawn.find("[ -"), std::string::npos) << "the shorter lines move right";
    }
  }
}

// Point size 0 leaves no scale for converting the block width. For every alignment the output
// holds no shift and no inf or nan text.
TEST(FontSizer, PointSizeZeroWritesNoShift) {
  const FontSizer sizer(&HelveticaMetrics(), 0, 0);
  for (const int alignment : {kAlignLeft, kAlignRight, kAlignCentre}) {
    const std::string drawn = Drawn(sizer, "Bates 000123\nVol", alignment, 100);
    EXPECT_EQ(drawn.find("[ -"), std::string::npos) << drawn;
    EXPECT_EQ(drawn.find("inf"), std::string::npos) << drawn;
    EXPECT_EQ(drawn.find("nan"), std::string::npos) << drawn;
  }
}

// Width is the widest line in points, units × 10 / 1000, and height is the line count × 12. AAAA
// is 4 × 667 = 2668 units, or 26.68 points. A lone CR LF counts as one empty line, while a final
// break after text adds none.
TEST(FontSizer, MeasuresTheWidestLineAndCountsLines) {
  const FontSizer helvetica(&HelveticaMetrics(), 10, 12);
  const struct {
    std::string_view text;
    double width;
    double height;
  } cases[] = {
      {"", 0, 0},
      {"A", 6.67, 12},
      {"AV", 12.64, 12},  // 667 + 667 - 70
      {"A\n", 6.67, 12},
      {"A\r\n\r\nB", 6.67, 36},
      {"B\nAAAA\n", 26.68, 24},
      {"A\tB", 13.34, 12},  // the tab is 0 wide
      {"\r\n", 0, 12},
  };
  for (const auto& c : cases) {
    const FontSizer::Size size = helvetica.Measure(c.text);
    EXPECT_NEAR(size.width, c.width, 1e-9) << c.text;
    EXPECT_DOUBLE_EQ(size.height, c.height) << c.text;
  }
}

// MeasureLine returns raw units: AV is 667 + 667 − 70 = 1264. The CR LF is consumed, so the cursor
// stops on T, and measuring the last line leaves the cursor at end.
TEST(FontSizer, MeasureLineMovesPastTheLineBreak) {
  const std::string_view text = "AV\r\nT";
  FontSizer::Cursor i = text.begin();
  EXPECT_EQ(FontSizer::MeasureLine(i, text.end(), HelveticaMetrics()), 1264);
  EXPECT_EQ(*i, 'T');
  EXPECT_EQ(FontSizer::MeasureLine(i, text.end(), HelveticaMetrics()), 611);
  EXPECT_EQ(i, text.end());
}

// Each death test matches the assertion text. A null metrics pointer, a leading below the point
// size, and MeasureLine or WriteLine called on an empty range all abort.
TEST(FontSizerDeathTest, BrokenPreconditionsStopTheProgram) {
  EXPECT_DEATH(FontSizer(nullptr, 10, 10), "^Assertion failed in fontsizer.cpp, line [0-9]+:\nmetrics\n");
  EXPECT_DEATH(FontSizer(&HelveticaMetrics(), 10, 9.5),
               "^Assertion failed in fontsizer.cpp, line [0-9]+:\nleading >= point_size\n");
  const std::string_view empty;
  FontSizer::Cursor i = empty.begin();
  EXPECT_DEATH(FontSizer::MeasureLine(i, empty.end(), HelveticaMetrics()), "\ni != end\n");
  std::ostringstream out;
  EXPECT_DEATH(FontSizer::WriteLine(i, empty.end(), HelveticaMetrics(), out, kAlignLeft, 0), "\ni != end\n");
}

}  // namespace
}  // namespace deskmill
