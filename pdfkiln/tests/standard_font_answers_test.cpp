#include <gtest/gtest.h>

#include <cstdint>

#include "pdfkiln/src/pdf/standard_fonts.h"
#include "support/standard_fonts/tests/answers_digest.h"

namespace pdfkiln::pdf {
namespace {

// Every width and every kerning answer of one font, in code order.
std::uint64_t answers_digest(const StandardFontMetrics& metrics) {
  support::standard_fonts::AnswersDigest digest;
  for (int code = 0; code < 256; ++code) digest.fold(metrics.width(static_cast<std::uint8_t>(code)));
  for (int left = 0; left < 256; ++left)
    for (int right = 0; right < 256; ++right)
      digest.fold(metrics.kerning(static_cast<std::uint8_t>(left), static_cast<std::uint8_t>(right)));
  return digest.value();
}

// Every answer of every accepted name as the tables gave it when they were checked against
// Adobe's AFM files: one changed width or pair fails here.
TEST(StandardFontAnswers, EveryWidthAndPairOfEveryFontIsUnchanged) {
  const struct {
    const char* name;
    std::uint64_t digest;
  } fonts[] = {
      {"Times-Roman", 0xF3E4C2BF4B69B5A8},
      {"Times-Bold", 0x06EF986AA24D6EE5},
      {"Times-Italic", 0xF937B286D9DBB587},
      {"Times-BoldItalic", 0x8E0E674AEBF33224},
      {"Helvetica", 0xB6705B7C4BA8808D},
      {"Helvetica-Bold", 0xA00367CEC4325FAA},
      {"Helvetica-Oblique", 0xB6705B7C4BA8808D},
      {"Helvetica-BoldOblique", 0xA00367CEC4325FAA},
      {"Courier", 0xFD29495AD5858B25},
      {"Courier-Bold", 0xFD29495AD5858B25},
      {"Courier-Oblique", 0xFD29495AD5858B25},
      {"Courier-BoldOblique", 0xFD29495AD5858B25},
  };
  for (const auto& font : fonts)
    EXPECT_EQ(answers_digest(standard_font_metrics(font.name).value()), font.digest) << font.name;
}

}  // namespace
}  // namespace pdfkiln::pdf
