/*
 * Writes PDF content that draws one text label clipped to a rectangle. It saves the graphics
 * state, sets black fill and stroke, and clips to the cell. It then moves the origin to the first
 * baseline, works out an alignment from the location code, and has the FontSizer draw the lines
 * before the state is restored.
 */
#include "deskmill/src/core/draw_label.h"

#include <ostream>

#include "cosforge/src/content_ops.h"
#include "cosforge/src/cosconv.h"
#include "deskmill/src/core/stamp_location.h"

namespace deskmill {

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

  const FontSizer::Size size = sizer.Measure(text);
  // With a cell 100 wide and text 40 wide, left gives `distance`, right gives 60 minus `distance`,
  // and centre gives 30.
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
  // Bottom is tested first, so a code with both vertical bits is placed as bottom. With the bottom
  // bit, the block's top sits its height plus `distance` above the edge, so its lowest line ends
  // `distance` above it.
  if (location_code & kBottomBit) {
    block_top = size.height + distance;
  } else if (location_code & kTopBit) {
    block_top = cell.height - distance;
  }
  // The first baseline lies one leading below the block's top.
  Cos::WriteMatrix(out, Cos::Matrix::Translation(cell.x + across, cell.y + block_top - sizer.leading()));
  out << " cm\n";

  int alignment = kAlignCentre;
  // Right is tested before left here, while the offset above tests left first.
  if (location_code & kRightBit) {
    alignment = kAlignRight;
  } else if (location_code & kLeftBit) {
    alignment = kAlignLeft;
  }
  sizer.Draw(text, font_resource_name, out, alignment, size.width);
  out << "Q\n";
}

}  // namespace deskmill
