#pragma once

#include <array>

#include "support/standard_fonts/src/standard_font_tables.h"

namespace support::standard_fonts {

struct StandardFont {
  const char* postscript_name;
  const FontTables& tables;
};

// The twelve standard fonts that stamps and labels are set in, Times, Helvetica and
// Courier each regular, bold, italic (oblique) and bold italic: the order the desktop
// program offers and stores them in. The oblique Helvetica faces measure as the
// upright ones, every Courier face as Courier.
extern const std::array<StandardFont, 12> kStandardFonts;

}  // namespace support::standard_fonts
