#pragma once

#include <iosfwd>
#include <string_view>

#include "deskmill/src/core/fonts/fontsizer.h"

namespace deskmill {

inline constexpr double kSmallestFittedSize = 4;

// A rectangle in page space, points.
struct LabelCell {
  double x;
  double y;
  double width;
  double height;
};

// Writes `text` (WinAnsiEncoding codes) clipped to `cell`, placed inside it by the
// location code (4 top or 8 bottom, 1 left or 2 right, else centred) at `distance`
// points from the edges it is placed by, as one saved-and-restored group of page
// content. Text too wide or too tall for that room is set at the largest size that fits,
// but never below kSmallestFittedSize; only below that does the clip cut it.
void DrawLabel(std::string_view text, std::string_view font_resource_name, const FontSizer& sizer,
               const LabelCell& cell, std::ostream& out, double distance, int location_code);

// Whether DrawLabel shows `text` whole in a cell of `width` by `height` points: it fits
// its room there at kSmallestFittedSize (or at `sizer`'s own size when that is smaller).
// Where it does not, the clip would cut the text, and with it perhaps the Bates number.
bool FitsInLabel(std::string_view text, const FontSizer& sizer, double width, double height, double distance,
                 int location_code);

}  // namespace deskmill
