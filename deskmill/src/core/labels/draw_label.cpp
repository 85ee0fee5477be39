#include "deskmill/src/core/labels/draw_label.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "cosforge/src/content_ops.h"
#include "cosforge/src/cosconv.h"
#include "deskmill/src/core/templates/stamp_location.h"

namespace deskmill {
namespace {

// Fitted sizes are whole hundredths of a point, rounded down, so that the size the
// content names never comes out a rounding above the size that fits.
constexpr double kSizeSteps = 100;

// `sizer`, or the same font at the largest size at which `size` (measured with
// `sizer`) fits into room_width by room_height; never larger than `sizer`'s own size,
// never smaller than kSmallestFittedSize unless `sizer`'s own size is.
FontSizer FittingSizer(const FontSizer& sizer, FontSizer::Size size, double room_width, double room_height) {
  double scale = 1;
  if (size.width > room_width) scale = std::min(scale, room_width / size.width);
  if (size.height > room_height) scale = std::min(scale, room_height / size.height);
  if (scale >= 1) return sizer;
  const double fitting = std::floor(sizer.pointSize() * std::max(scale, 0.0) * kSizeSteps) / kSizeSteps;
  return sizer.AtSize(std::max(fitting, std::min(sizer.pointSize(), kSmallestFittedSize)));
}

// The width and height that text placed by `location_code` may take in a cell: centred
// text keeps the distance from both sides, other text from the edges it is placed by.
FontSizer::Size Room(double width, double height, double distance, int location_code) {
  const bool centred = !HasSide(location_code);
  return {width - (centred ? 2 : 1) * distance, height - distance};
}

}  // namespace

bool FitsInLabel(std::string_view text, const FontSizer& sizer, double width, double height, double distance,
                 int location_code) {
  const FontSizer::Size room = Room(width, height, distance, location_code);
  const FontSizer smallest = sizer.AtSize(std::min(sizer.pointSize(), kSmallestFittedSize));
  const FontSizer::Size size = smallest.Measure(text);
  return size.width <= room.width && size.height <= room.height;
}

void DrawLabel(std::string_view text, std::string_view font_resource_name, const FontSizer& sizer,
               const LabelCell& cell, std::ostream& out, double distance, int location_code) {
  out << "\nq\n0 g 0 G\n";
  Cos::WriteNumber(out, cell.x);
  out << ' ';
  Cos::WriteNumber(out, cell.y);
  out << ' ';
  Cos::WriteNumber(out, cell.width);
  out << ' ';
  Cos::WriteNumber(out, cell.height);
  out << " re W n\n";

  const FontSizer::Size room = Room(cell.width, cell.height, distance, location_code);
  const FontSizer fitted = FittingSizer(sizer, sizer.Measure(text), room.width, room.height);
  const FontSizer::Size size = fitted.Measure(text);
  double across = cell.width - size.width;
  if (location_code & kLeftBit) {
    across = distance;
  } else if (location_code & kRightBit) {
    across -= distance;
  } else {
    across /= 2;
  }
  // The top of the text block above the cell's bottom edge.
  double block_top = 0;
  if (location_code & kBottomBit) {
    block_top = size.height + distance;
  } else if (location_code & kTopBit) {
    block_top = cell.height - distance;
  }
  // The first baseline lies one leading below the block's top.
  Cos::WriteMatrix(out, Cos::Matrix::Translation(cell.x + across, cell.y + block_top - fitted.leading()));
  out << " cm\n";

  int alignment = kAlignCentre;
  if (location_code & kRightBit) {
    alignment = kAlignRight;
  } else if (location_code & kLeftBit) {
    alignment = kAlignLeft;
  }
  fitted.Draw(text, font_resource_name, out, alignment, size.width);
  out << "Q\n";
}

}  // namespace deskmill
