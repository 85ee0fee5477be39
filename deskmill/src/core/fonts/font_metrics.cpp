#include "deskmill/src/core/fonts/font_metrics.h"

#include <algorithm>
#include <array>

namespace deskmill::pdf {
namespace {

// By font index.
constexpr std::array<TabledFontMetrics, kBaseFontCount> kBaseFonts = {{
    {"Times-Roman", kRegularStyle, font_tables::kTimesRoman},
    {"Times-Bold", kBoldStyle, font_tables::kTimesBold},
    {"Times-Italic", kItalicStyle, font_tables::kTimesItalic},
    {"Times-BoldItalic", kBoldItalicStyle, font_tables::kTimesBoldItalic},
    {"Helvetica", kRegularStyle, font_tables::kHelvetica},
    {"Helvetica-Bold", kBoldStyle, font_tables::kHelveticaBold},
    {"Helvetica-Oblique", kItalicStyle, font_tables::kHelveticaOblique},
    {"Helvetica-BoldOblique", kBoldItalicStyle, font_tables::kHelveticaBoldOblique},
    // Courier's tables hold no kerning pairs, so every Courier pair answers 0.
    {"Courier", kRegularStyle, font_tables::kCourier},
    {"Courier-Bold", kBoldStyle, font_tables::kCourierBold},
    {"Courier-Oblique", kItalicStyle, font_tables::kCourierOblique},
    {"Courier-BoldOblique", kBoldItalicStyle, font_tables::kCourierBoldOblique},
}};

}  // namespace

int FontMetrics::Width(int code) const {
  const int index = (code & 0xFF) - FirstCode();
  if (index < 0 || index >= CodeCount()) return 0;
  return static_cast<int>(Widths()[index]);
}

int TabledFontMetrics::Kerning(int first, int second) const {
  const std::int32_t key = ((first & 0xFF) << 8) | (second & 0xFF);
  const auto found = std::ranges::lower_bound(tables_.pairs, key, {}, &font_tables::KerningPair::key);
  return found != tables_.pairs.end() && found->key == key ? found->value : 0;
}

const FontMetrics& GetBaseFontMetrics(unsigned index) {
  if (index >= kBaseFonts.size()) throw NoSuchBaseFontException(index);
  return kBaseFonts[index];
}

}  // namespace deskmill::pdf
