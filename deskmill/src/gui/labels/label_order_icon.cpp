/*
 * Draws the picture of the order in which labels fill a sheet. LabelOrderIcon makes a square
 * bitmap sized to the window's scale and draws on it through a wxGCDC over a memory DC. DrawSheet
 * lays out a 3 by 3 grid of label cells and visits them in the order CellOfStep gives. It joins
 * their centres with one line that ends in an arrowhead on the last cell.
 */
#include "deskmill/src/gui/labels/label_order_icon.h"

#include <wx/dcgraph.h>
#include <wx/dcmemory.h>

#include <array>
#include <vector>

namespace deskmill::gui {
namespace {

constexpr int kIconSize = 32;  // before the window's scale
constexpr int kCellsAcross = 3;
constexpr int kCellsDown = 3;

// The cell (column, row) that the label of `step`, from 0, takes.
wxPoint CellOfStep(LabelOrder order, int step) {
  // Down-then-across fills a whole column before moving right: step 4 gives (4/3, 4%3) = (1, 1)
  // and step 5 gives (1, 2). Across-then-down turns step 5 into (5%3, 5/3) = (2, 1).
  if (order == LabelOrder::kDownThenAcross) return {step / kCellsDown, step % kCellsDown};
  return {step % kCellsAcross, step / kCellsAcross};
}

void DrawSheet(wxDC& dc, LabelOrder order, const wxWindow& window, int size) {
  const int margin = window.FromDIP(3);
  const int gap = window.FromDIP(2);
  // Cells share what is left after two margins and two gaps. At 100% scale this is (32 - 6 - 4) /
  // 3 = 7 pixels each, and integer division drops any remainder.
  const int cell_width = (size - 2 * margin - (kCellsAcross - 1) * gap) / kCellsAcross;
  const int cell_height = (size - 2 * margin - (kCellsDown - 1) * gap) / kCellsDown;

  // White paper whatever the dialog's colours, so that the path shows on any theme.
  dc.SetPen(wxPen(wxColour(112, 112, 112), 1));
  dc.SetBrush(*wxWHITE_BRUSH);
  dc.DrawRectangle(0, 0, size, size);
  dc.SetPen(wxPen(wxColour(150, 170, 200), 1));
  dc.SetBrush(wxBrush(wxColour(222, 232, 246)));
  std::vector<wxPoint> path;
  for (int step = 0; step < kCellsAcross * kCellsDown; ++step) {
    const wxPoint cell = CellOfStep(order, step);
    const wxRect label(margin + cell.x * (cell_width + gap), margin + cell.y * (cell_height + gap), cell_width,
                       cell_height);
    dc.DrawRoundedRectangle(label, 1.5);
    // Centres are collected in fill order, so the line drawn through them traces that order.
    path.push_back(wxPoint(label.x + label.width / 2, label.y + label.height / 2));
  }

  const wxColour ink(24, 76, 160);
  dc.SetPen(wxPen(ink, window.FromDIP(2)));
  dc.DrawLines(static_cast<int>(path.size()), path.data());
  // An arrowhead on the last label, pointing the way the path last went.
  const wxPoint tip = path.back();
  // The path always holds nine points, so the one before the last exists.
  const wxPoint before = path[path.size() - 2];
  // dx and dy are the signs of the last segment. In Z order the last step goes from cell (1,2) to
  // (2,2), giving dx=1, dy=0. In N order it goes from (2,1) to (2,2), giving dx=0, dy=1.
  const int dx = tip.x > before.x ? 1 : tip.x < before.x ? -1 : 0;
  const int dy = tip.y > before.y ? 1 : tip.y < before.y ? -1 : 0;
  const int head = window.FromDIP(4);
  // The point lies one head length past the centre. The two base corners lie one head length back
  // and one to either side, across the direction of travel: with dx=1, dy=0 they are (x-h, y+h)
  // and (x-h, y-h).
  const std::array<wxPoint, 3> arrow{{
      {tip.x + dx * head, tip.y + dy * head},
      {tip.x - dx * head - dy * head, tip.y - dy * head + dx * head},
      {tip.x - dx * head + dy * head, tip.y - dy * head - dx * head},
  }};
  dc.SetPen(wxPen(ink, 1));
  dc.SetBrush(wxBrush(ink));
  dc.DrawPolygon(static_cast<int>(arrow.size()), arrow.data());
}

}  // namespace

wxBitmap LabelOrderIcon(LabelOrder order, const wxWindow& window) {
  const int size = window.FromDIP(kIconSize);
  wxBitmap bitmap(size, size);
  {
    wxMemoryDC memory(bitmap);
    wxGCDC dc(memory);
    DrawSheet(dc, order, window, size);
  }
  return bitmap;
}

}  // namespace deskmill::gui
