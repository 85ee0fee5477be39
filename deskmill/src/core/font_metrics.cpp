/*
 * Keeps the base fonts' metric objects as constants in a fixed order and answers glyph widths and
 * kerning from their tables. GetBaseFontMetrics indexes that order: Times, then Helvetica, then
 * Courier, each as regular, bold, italic or oblique, and bold italic or bold oblique.
 */
#include "deskmill/src/core/font_metrics.h"

#include <algorithm>
#include <array>

namespace deskmill::pdf {
namespace {

constexpr TimesRomanMetrics kTimesRoman;
constexpr TimesBoldMetrics kTimesBold;
constexpr TimesItalicMetrics kTimesItalic;
constexpr TimesBoldItalicMetrics kTimesBoldItalic;
constexpr HelveticaMetrics kHelvetica;
constexpr HelveticaBoldMetrics kHelveticaBold;
constexpr HelveticaObliqueMetrics kHelveticaOblique;
constexpr HelveticaBoldObliqueMetrics kHelveticaBoldOblique;
constexpr CourierMetrics kCourier;
constexpr CourierBoldMetrics kCourierBold;
constexpr CourierObliqueMetrics kCourierOblique;
constexpr CourierBoldObliqueMetrics kCourierBoldOblique;

constexpr std::array<const FontMetrics*, kBaseFontCount> kBaseFonts = {
    &kTimesRoman, &kTimesBold,     &kTimesItalic,      &kTimesBoldItalic,
    &kHelvetica,  &kHelveticaBold, &kHelveticaOblique, &kHelveticaBoldOblique,
    &kCourier,    &kCourierBold,   &kCourierOblique,   &kCourierBoldOblique,
};

}  // namespace

int FontMetrics::Width(int code) const {
  // Only the low byte of the code counts; a code outside the table's range is 0 wide.
  const int index = (code & 0xFF) - FirstCode();
  if (index < 0 || index >= CodeCount()) return 0;
  return static_cast<int>(Widths()[index]);
}

int TabledFontMetrics::Kerning(int first, int second) const {
  // The key holds the first code in its high byte and the second in its low byte. The binary
  // search needs the pairs sorted by key, and a pair that is not listed kerns 0.
  const std::int32_t key = ((first & 0xFF) << 8) | (second & 0xFF);
  const auto found = std::ranges::lower_bound(tables_.pairs, key, {}, &font_tables::KerningPair::key);
  return found != tables_.pairs.end() && found->key == key ? found->value : 0;
}

const FontMetrics& GetBaseFontMetrics(unsigned index) {
  // An index past the array throws instead of reading beyond it.
  if (index >= kBaseFonts.size()) throw NoSuchBaseFontException(index);
  return *kBaseFonts[index];
}

}  // namespace deskmill::pdf
