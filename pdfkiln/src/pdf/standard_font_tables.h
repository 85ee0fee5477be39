#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace pdfkiln::pdf::font_tables {

struct KerningPair {
  std::uint8_t left;
  std::uint8_t right;
  std::int16_t value;
};

// One font's metrics by WinAnsiEncoding code. The pairs are sorted by (left, right);
// rows[c] to rows[c + 1] are the pairs whose left code is c, so a lookup searches
// at most one short row.
struct FontTables {
  const std::array<std::int16_t, 256>& widths;
  std::span<const KerningPair> pairs;
  const std::array<std::uint16_t, 257>& rows;
};

extern const FontTables kTimesRoman;
extern const FontTables kTimesBold;
extern const FontTables kTimesItalic;
extern const FontTables kTimesBoldItalic;
extern const FontTables kHelvetica;
extern const FontTables kHelveticaBold;

}  // namespace pdfkiln::pdf::font_tables
