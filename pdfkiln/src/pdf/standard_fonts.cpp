#include "pdfkiln/src/pdf/standard_fonts.h"

#include <algorithm>
#include <array>
#include <utility>

#include "pdfkiln/src/pdf/standard_font_tables.h"

namespace pdfkiln::pdf {
namespace {

constexpr std::int32_t kCourierWidth = 600;

struct NamedFont {
  std::string_view name;
  const font_tables::FontTables* tables;
};

// The oblique Helvetica faces share the upright widths and kerning.
const std::array<NamedFont, 12> kFonts = {{
    {"Times-Roman", &font_tables::kTimesRoman},
    {"Times-Bold", &font_tables::kTimesBold},
    {"Times-Italic", &font_tables::kTimesItalic},
    {"Times-BoldItalic", &font_tables::kTimesBoldItalic},
    {"Helvetica", &font_tables::kHelvetica},
    {"Helvetica-Bold", &font_tables::kHelveticaBold},
    {"Helvetica-Oblique", &font_tables::kHelvetica},
    {"Helvetica-BoldOblique", &font_tables::kHelveticaBold},
    {"Courier", nullptr},
    {"Courier-Bold", nullptr},
    {"Courier-Oblique", nullptr},
    {"Courier-BoldOblique", nullptr},
}};

}  // namespace

std::int32_t StandardFontMetrics::width(std::uint8_t code) const {
  return tables_ ? tables_->widths[code] : kCourierWidth;
}

std::int32_t StandardFontMetrics::kerning(std::uint8_t left, std::uint8_t right) const {
  if (!tables_) return 0;
  const auto row = tables_->pairs.subspan(tables_->rows[left], tables_->rows[left + 1] - tables_->rows[left]);
  const auto found = std::lower_bound(row.begin(), row.end(), right,
                                      [](const font_tables::KerningPair& pair, std::uint8_t code) {
                                        return pair.right < code;
                                      });
  return found != row.end() && found->right == right ? found->value : 0;
}

support::Result<StandardFontMetrics, UnknownStandardFont> standard_font_metrics(std::string_view name) {
  for (const NamedFont& font : kFonts)
    if (font.name == name) return StandardFontMetrics(font.tables);
  return UnknownStandardFont{std::string(name)};
}

}  // namespace pdfkiln::pdf
