#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace deskmill::pdf::font_tables {

// A kerning pair of two WinAnsiEncoding codes: key = (first << 8) | second, value in
// 1/1000 em.
struct KerningPair {
  std::int32_t key;
  std::int32_t value;
};

// One font's widths of the codes 32 to 255 in 1/1000 em, and its kerning pairs sorted
// by key.
struct FontTables {
  const std::array<double, 224>& widths;
  std::span<const KerningPair> pairs;
};

extern const FontTables kTimesRoman;
extern const FontTables kTimesBold;
extern const FontTables kTimesItalic;
extern const FontTables kTimesBoldItalic;
extern const FontTables kHelvetica;
extern const FontTables kHelveticaBold;
extern const FontTables kHelveticaOblique;
extern const FontTables kHelveticaBoldOblique;
extern const FontTables kCourier;
extern const FontTables kCourierBold;
extern const FontTables kCourierOblique;
extern const FontTables kCourierBoldOblique;

}  // namespace deskmill::pdf::font_tables
