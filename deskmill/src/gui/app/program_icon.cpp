/*
 * Builds the program's icon bundle by drawing one page picture at each size in kSizes.
 * ProgramIcons loops over the sizes. IconOfSize prepares a fully transparent 32-bit bitmap and
 * wraps it in an anti-aliased graphics DC. DrawPage then scales a design laid out on a 16-unit
 * grid to that many pixels.
 */
#include "deskmill/src/gui/app/program_icon.h"

#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <algorithm>
#include <array>

namespace deskmill::gui {
namespace {

constexpr std::array kSizes = {16, 24, 32, 48, 64, 128};

const wxColour kInk(24, 76, 160);
const wxColour kEdge(90, 90, 90);
const wxColour kText(175, 175, 175);

// Drawn in a square of `size` pixels whose background stays transparent.
void DrawPage(wxGCDC& dc, int size) {
  // Coordinates are designed on a 16 by 16 grid and at(v) scales and rounds them: at size 48 the
  // unit is 3, so at(10.5) gives 31.5 + 0.5, truncated to 32.
  const double unit = size / 16.0;
  const auto at = [unit](double v) { return static_cast<int>(v * unit + 0.5); };
  // The outline pen grows with the icon: size / 32 is 0 for 16 and 24 (raised to 1), 1 for 32 and
  // 48, 2 for 64 and 4 for 128.
  const int pen = std::max(1, size / 32);
  // The sheet, with its upper right corner folded.
  const std::array<wxPoint, 5> sheet{{{at(2), at(0.5)}, {at(10.5), at(0.5)}, {at(14), at(4)}, {at(14), at(15.5)},
                                      {at(2), at(15.5)}}};
  dc.SetPen(wxPen(kEdge, pen));
  dc.SetBrush(*wxWHITE_BRUSH);
  dc.DrawPolygon(static_cast<int>(sheet.size()), sheet.data());
  const std::array<wxPoint, 3> fold{{{at(10.5), at(0.5)}, {at(10.5), at(4)}, {at(14), at(4)}}};
  dc.SetBrush(wxBrush(wxColour(220, 220, 220)));
  dc.DrawPolygon(static_cast<int>(fold.size()), fold.data());
  // Lines of text on the page.
  dc.SetPen(wxPen(kText, std::max(1, at(0.8))));
  // The first text line stops at 9 units instead of 12, like the short opening line of a
  // paragraph.
  for (const double y : {4.0, 6.0, 8.0, 10.0}) dc.DrawLine(at(4), at(y), at(y == 4.0 ? 9 : 12), at(y));
  // The stamp: a blue number in the lower right corner.
  dc.SetPen(wxPen(kInk, pen));
  dc.SetBrush(wxBrush(kInk));
  dc.DrawRoundedRectangle(at(6.5), at(11.5), at(7.5), at(3), unit * 0.6);
  dc.SetPen(wxPen(*wxWHITE, std::max(1, at(0.7))));
  for (const double x : {8.0, 10.0, 12.0}) dc.DrawLine(at(x), at(12.5), at(x), at(14));
}

wxIcon IconOfSize(int size) {
  wxImage image(size, size);
  image.InitAlpha();
  // Every pixel starts fully transparent, so only what DrawPage paints shows on the desktop.
  std::fill_n(image.GetAlpha(), size * size, 0);
  wxBitmap bitmap(image, 32);
  {
    wxMemoryDC memory(bitmap);
    wxGCDC dc(memory);
    // The DCs live in their own scope so that the drawing is finished and the bitmap let go by the
    // memory DC before it is copied into the icon.
    DrawPage(dc, size);
  }
  wxIcon icon;
  icon.CopyFromBitmap(bitmap);
  return icon;
}

}  // namespace

wxIconBundle ProgramIcons() {
  wxIconBundle icons;
  for (const int size : kSizes) icons.AddIcon(IconOfSize(size));
  return icons;
}

}  // namespace deskmill::gui
