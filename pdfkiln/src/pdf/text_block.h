#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pdfkiln/src/cos/name.h"
#include "pdfkiln/src/pdf/standard_fonts.h"
#include "pdfkiln/src/render.h"

namespace pdfkiln::pdf {

enum class TextAlignment : std::uint8_t { Left = 0, Center = 1, Right = 2 };

// A written block's extent in unscaled text space.
struct BlockSize {
  double width = 0;
  double height = 0;
};

// CR LF becomes LF, then every other CR becomes LF.
std::string normalize_line_breaks(std::string_view text);

// Width of one line of UTF-8 text (no line breaks) in thousandths of the font size,
// kerning included. Summed in 64 bits so that no line length can overflow it.
std::int64_t text_line_width(std::string_view line, const StandardFontMetrics& metrics);

// Writes the text as one text object ("BT" ... "ET") whose first baseline lies at the
// origin of text space, one "T*" per line, and returns its size. The text is written in
// WinAnsiEncoding, which the stamp font names; characters without a code there are
// written as "?". The caller positions the block.
IoResult<BlockSize> write_text_block(std::string_view text, const cos::Name& font_resource,
                                     const StandardFontMetrics& metrics, double font_size, double leading,
                                     TextAlignment alignment, ByteSink& sink);

}  // namespace pdfkiln::pdf
