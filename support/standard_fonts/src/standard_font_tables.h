#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace support::standard_fonts {

// The width of a code that has no glyph: a control, or a code WinAnsiEncoding leaves
// undefined. What such a code measures is each program's own answer.
inline constexpr std::int16_t kNoGlyph = -1;

struct KerningPair {
  std::uint8_t left;
  std::uint8_t right;
  std::int16_t value;
};

// One font's metrics in 1/1000 em by WinAnsiEncoding code. The pairs are sorted by
// (left, right); rows[c] to rows[c + 1] are the pairs whose left code is c, so a lookup
// searches at most one short row.
struct FontTables {
  const std::array<std::int16_t, 256>& widths;
  std::span<const KerningPair> pairs;
  const std::array<std::uint16_t, 257>& rows;

  bool has_glyph(std::uint8_t code) const { return widths[code] != kNoGlyph; }
  // Negative moves the right glyph closer; 0 when the pair has no entry.
  std::int32_t kerning(std::uint8_t left, std::uint8_t right) const;
};

extern const FontTables kTimesRoman;
extern const FontTables kTimesBold;
extern const FontTables kTimesItalic;
extern const FontTables kTimesBoldItalic;
extern const FontTables kHelvetica;
extern const FontTables kHelveticaBold;
extern const FontTables kCourier;

}  // namespace support::standard_fonts
