#include "deskmill/src/core/fonts/font_metrics.h"

#include <algorithm>
#include <array>

namespace deskmill::pdf {
namespace {

// By font index.
constexpr std::array<TabledFontMetrics, kBaseFontCount> kBaseFonts = {{
    {"Times-Roman", L"Times", kRegularStyle, font_tables::kTimesRoman},
    {"Times-Bold", L"Times", kBoldStyle, font_tables::kTimesBold},
    {"Times-Italic", L"Times", kItalicStyle, font_tables::kTimesItalic},
    {"Times-BoldItalic", L"Times", kBoldItalicStyle, font_tables::kTimesBoldItalic},
    {"Helvetica", L"Arial", kRegularStyle, font_tables::kHelvetica},
    {"Helvetica-Bold", L"Arial", kBoldStyle, font_tables::kHelveticaBold},
    {"Helvetica-Oblique", L"Arial", kItalicStyle, font_tables::kHelveticaOblique},
    {"Helvetica-BoldOblique", L"Arial", kBoldItalicStyle, font_tables::kHelveticaBoldOblique},
    // Courier's tables hold no kerning pairs, so every Courier pair answers 0.
    {"Courier", L"Courier New", kRegularStyle, font_tables::kCourier},
    {"Courier-Bold", L"Courier New", kBoldStyle, font_tables::kCourierBold},
    {"Courier-Oblique", L"Courier New", kItalicStyle, font_tables::kCourierOblique},
    {"Courier-BoldOblique", L"Courier New", kBoldItalicStyle, font_tables::kCourierBoldOblique},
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
