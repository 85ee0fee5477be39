#pragma once

#include <iosfwd>
#include <string_view>

#include "deskmill/src/core/fontsizer.h"

namespace deskmill {

// A rectangle in page space, points.
struct LabelCell {
  double x;
  double y;
  double width;
  double height;
};

// Writes `text` clipped to `cell`, placed inside it by the location code (4 top or
// 8 bottom, 1 left or 2 right, else centred) at `distance` points from the edges, as
// one saved-and-restored group of page content.
void DrawLabel(std::string_view text, std::string_view font_resource_name, const FontSizer& sizer,
               const LabelCell& cell, std::ostream& out, double distance, int location_code);

}  // namespace deskmill
