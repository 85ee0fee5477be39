#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "pagemill/src/magick/tiff_directory.h"

namespace pagemill::magick {

// A colour of a TIFF colour table, 16 bits a channel as ImageMagick holds it.
struct TableColour {
  std::uint16_t red = 0, green = 0, blue = 0;
  friend bool operator==(const TableColour&, const TableColour&) = default;
};

// The distinct colours of the colour table of the TIFF frame of that directory, scaled
// as ImageMagick reads them: a table whose entries all lie below 256 was written at 8
// bits. Nothing when the file does not say plainly: a frame without a table or with two,
// a table of no palette, or any offset outside the file.
std::optional<std::vector<TableColour>> read_tiff_colour_table(const TiffDirectory& frame);

}  // namespace pagemill::magick
