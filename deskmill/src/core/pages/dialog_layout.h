#pragma once

#include <cstdint>

namespace deskmill {

// How a page's control follows the page when the page changes size.
enum ResizeFlags : std::uint32_t {
  kAnchorLeft = 0x001,
  kAnchorRight = 0x002,
  kAnchorTop = 0x004,
  kAnchorBottom = 0x008,
  kScaleLeftMargin = 0x010,    // with kScaleHorizontal
  kScaleRightMargin = 0x020,   // with kScaleHorizontal
  kScaleTopMargin = 0x040,     // with kScaleVertical
  kScaleBottomMargin = 0x080,  // with kScaleVertical
  kScaleHorizontal = 0x100,
  kScaleVertical = 0x200,
};

// Edges in pixels; right and bottom lie just outside.
struct Edges {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int width() const { return right - left; }
  int height() const { return bottom - top; }
  friend bool operator==(const Edges&, const Edges&) = default;
};

// A control as it stood in its page when the page's layout was taken.
struct ResizeEntry {
  int control_id = 0;
  std::uint32_t flags = 0;
  int top_margin = 0;
  int bottom_margin = 0;
  int left_margin = 0;
  int right_margin = 0;
  int width = 0;
  int height = 0;
};

// `control` inside `page`, both in the same coordinates.
ResizeEntry MeasureControl(int control_id, std::uint32_t flags, const Edges& page, const Edges& control);

// Where the control of `entry` goes in the page that now has the edges `page`; `present`
// is where it is now (edges that no flag moves stay there). Margins that scale keep
// their share of the page's size as it was measured.
Edges LayoutControl(const ResizeEntry& entry, const Edges& page, const Edges& present);

}  // namespace deskmill
