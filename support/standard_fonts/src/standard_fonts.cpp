/*
 * Lists the twelve standard fonts with the metric tables they measure by, and answers kerning
 * lookups from a font's sorted pair table.
 */
#include "support/standard_fonts/src/standard_fonts.h"

#include <algorithm>

namespace support::standard_fonts {

constinit const std::array<StandardFont, 12> kStandardFonts = {{
    {"Times-Roman", kTimesRoman},
    {"Times-Bold", kTimesBold},
    {"Times-Italic", kTimesItalic},
    {"Times-BoldItalic", kTimesBoldItalic},
    {"Helvetica", kHelvetica},
    {"Helvetica-Bold", kHelveticaBold},
    {"Helvetica-Oblique", kHelvetica},
    {"Helvetica-BoldOblique", kHelveticaBold},
    {"Courier", kCourier},
    {"Courier-Bold", kCourier},
    {"Courier-Oblique", kCourier},
    {"Courier-BoldOblique", kCourier},
}};

std::int32_t FontTables::kerning(std::uint8_t left, std::uint8_t right) const {
  // rows has 257 entries, so rows[left + 1] exists even for left 255. The row is pairs rows[left]
  // up to rows[left + 1], searched by right code.
  const auto row = pairs.subspan(rows[left], rows[left + 1] - rows[left]);
  const auto found = std::ranges::lower_bound(row, right, {}, &KerningPair::right);
  return found != row.end() && found->right == right ? found->value : 0;
}

}  // namespace support::standard_fonts
