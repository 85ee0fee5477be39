/*
 * Gives glyph widths and kerning for a standard font, found by its exact PostScript name in the
 * support library's font list. A code without a glyph measures the font's mean glyph width, which
 * is computed once when the metrics are built.
 */
#include "pdfkiln/src/pdf/standard_fonts.h"

#include "support/standard_fonts/src/standard_fonts.h"

namespace pdfkiln::pdf {
namespace {

std::int32_t mean_glyph_width(const support::standard_fonts::FontTables& tables) {
  std::int32_t sum = 0;
  std::int32_t count = 0;
  for (int code = 0; code < 256; ++code) {
    if (!tables.has_glyph(static_cast<std::uint8_t>(code))) continue;
    sum += tables.widths[code];
    ++count;
  }
  // Integer division drops the fraction, so widths 500 and 501 give 500.
  return sum / count;
}

}  // namespace

StandardFontMetrics::StandardFontMetrics(const support::standard_fonts::FontTables& tables)
    : tables_(&tables), default_width_(mean_glyph_width(tables)) {}

std::int32_t StandardFontMetrics::width(std::uint8_t code) const {
  return tables_->has_glyph(code) ? tables_->widths[code] : default_width_;
}

std::int32_t StandardFontMetrics::kerning(std::uint8_t left, std::uint8_t right) const {
  return tables_->kerning(left, right);
}

// Scans the list in order and returns the first font whose name matches exactly.
support::Result<StandardFontMetrics, UnknownStandardFont> standard_font_metrics(std::string_view name) {
  for (const support::standard_fonts::StandardFont& font : support::standard_fonts::kStandardFonts)
    if (font.postscript_name == name) return StandardFontMetrics(font.tables);
  return UnknownStandardFont{std::string(name)};
}

}  // namespace pdfkiln::pdf
