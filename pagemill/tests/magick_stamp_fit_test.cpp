// The stamp's box as the server reckons it holds every pixel that ImageMagick inks for
// the text, so that a stamp found to fit its frame is drawn whole.
#include "pagemill/src/magick/stamp_fit.h"

#include <gtest/gtest.h>

#include <sstream>

#include "pagemill/tests/magick_image_fixtures.h"
#include "test_support/param_names.h"

namespace pagemill::magick {
namespace {

using testing::convert;
using testing::ImageScratch;

struct Ink {
  int x = 0, y = 0, width = 0, height = 0;
};

constexpr int kCanvasWidth = 2400;
constexpr int kCanvasHeight = 900;

// Where ImageMagick inks the text at size 100 on a white canvas, drawn from the corner
// that the gravity names, as the stamping script draws it.
Ink inked(const std::string& font_file, const std::string& text, const std::string& gravity) {
  std::istringstream box(convert({"-size", std::to_string(kCanvasWidth) + "x" + std::to_string(kCanvasHeight),
                                  "xc:white", "-font", font_file, "-pointsize", "100", "-fill", "black", "-gravity",
                                  gravity, "-annotate", "+0+0", text, "-trim", "-format", "%X %Y %w %h", "info:"}));
  Ink ink;
  box >> ink.x >> ink.y >> ink.width >> ink.height;
  return ink;
}

class StandardFont : public ::testing::TestWithParam<std::string> {};

TEST_P(StandardFont, HasAReckonedBoxThatHoldsAllTheInk) {
  const common::FontMap fonts = ImageScratch::liberation_fonts();
  const std::string& font = GetParam();
  const std::vector<std::string> texts = {"AB12", "W@W@ jÉg", "ABC000001\nPage 1 of 20", "fj//||{}", "MMMMMMMMMM"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(font + ": " + text);
    const TextExtent extent = stamp_text_extent(text, font, 100);
    const Ink top_left = inked(fonts.lookup(font).string(), text, "northwest");
    EXPECT_GE(top_left.x, 0);
    EXPECT_GE(top_left.y, 0);
    EXPECT_LE(top_left.x + top_left.width, extent.width);
    EXPECT_LE(top_left.y + top_left.height, extent.height);
    const Ink bottom_right = inked(fonts.lookup(font).string(), text, "southeast");
    EXPECT_GE(bottom_right.x, kCanvasWidth - extent.width);
    EXPECT_GE(bottom_right.y, kCanvasHeight - extent.height);
    EXPECT_LE(bottom_right.x + bottom_right.width, kCanvasWidth);
    EXPECT_LE(bottom_right.y + bottom_right.height, kCanvasHeight);
    // Not so loose that a stamp that fits well is refused.
    EXPECT_LT(extent.width, 1.15 * top_left.width + 30);
  }
}

// Each font is a test of its own, as each runs ImageMagick ten times.
INSTANTIATE_TEST_SUITE_P(Every, StandardFont,
                         ::testing::Values("Helvetica", "Helvetica-BoldOblique", "Times-Roman", "Times-BoldItalic",
                                           "Courier", "Courier-Oblique"),
                         [](const ::testing::TestParamInfo<std::string>& test) {
                           return test_support::param_name(test.param);
                         });

TEST(StampFit, UnknownCharactersAndFontsAreTakenAsWideAsTheSize) {
  // Each beside a slanted glyph's overhang of a tenth of the size.
  EXPECT_DOUBLE_EQ(stamp_text_extent("書類", "Helvetica", 10).width, 21);
  EXPECT_DOUBLE_EQ(stamp_text_extent("AB", "NoSuchFont", 10).width, 21);
  EXPECT_DOUBLE_EQ(stamp_text_extent("A\r\nB\rC\nD", "Courier", 10).width, 7);
  EXPECT_DOUBLE_EQ(stamp_text_extent("A\r\nB\rC\nD", "Courier", 10).height, 48);
}

}  // namespace
}  // namespace pagemill::magick
