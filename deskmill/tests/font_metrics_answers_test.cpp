#include <gtest/gtest.h>

#include <cstdint>

#include "deskmill/src/core/fonts/font_metrics.h"
#include "support/standard_fonts/tests/answers_digest.h"

namespace deskmill {
namespace {

// Every width (through Width and the Widths table) and every kerning answer of one
// font, in code order.
std::uint64_t AnswersDigest(const FontMetrics& metrics) {
  support::standard_fonts::AnswersDigest digest;
  for (int code = 0; code < 256; ++code) digest.fold(metrics.Width(code));
  for (int entry = 0; entry < metrics.CodeCount(); ++entry)
    digest.fold(static_cast<std::int32_t>(metrics.Widths()[entry]));
  for (int first = 0; first < 256; ++first)
    for (int second = 0; second < 256; ++second) digest.fold(metrics.Kerning(first, second));
  return digest.value();
}

// Every answer of every font index as the tables gave it when they were checked against
// Adobe's AFM files: one changed width or pair fails here.
TEST(FontMetricsAnswers, EveryWidthAndPairOfEveryFontIsUnchanged) {
  const std::uint64_t digests[kBaseFontCount] = {
      0x9B37A0C9403B53DD /* Times-Roman */,
      0x9D4B3B2EC4B01EB0 /* Times-Bold */,
      0x3921E8B93E816540 /* Times-Italic */,
      0xCA4B8BD945E785B7 /* Times-BoldItalic */,
      0xAD6B699CBA35AC23 /* Helvetica */,
      0xF4F42213BCC116D5 /* Helvetica-Bold */,
      0xAD6B699CBA35AC23 /* Helvetica-Oblique */,
      0xF4F42213BCC116D5 /* Helvetica-BoldOblique */,
      0x13682440F70AE325 /* Courier */,
      0x13682440F70AE325 /* Courier-Bold */,
      0x13682440F70AE325 /* Courier-Oblique */,
      0x13682440F70AE325 /* Courier-BoldOblique */,
  };
  for (unsigned index = 0; index < kBaseFontCount; ++index)
    EXPECT_EQ(AnswersDigest(GetBaseFontMetrics(index)), digests[index]) << GetBaseFontMetrics(index).PostScriptName();
}

}  // namespace
}  // namespace deskmill
