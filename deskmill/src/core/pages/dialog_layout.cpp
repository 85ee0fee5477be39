#include "deskmill/src/core/pages/dialog_layout.h"

namespace deskmill {
namespace {

// One axis of the layout: the page's low and high edge, the control's margins to them
// and its size, and which of the axis's flags are set.
struct Axis {
  int page_low;
  int page_high;
  int low_margin;
  int high_margin;
  int size;
  bool anchor_low;
  bool anchor_high;
  bool scale;
  bool scale_low_margin;
  bool scale_high_margin;
};

struct Span {
  int low;
  int high;
};

// Scaled values are computed in double precision, page edge included, and truncated
// toward zero, as the layout was first tuned with.
int Truncated(double value) { return static_cast<int>(value); }

Span LayoutAxis(const Axis& axis, Span present) {
  if (axis.anchor_low && axis.anchor_high) return {axis.page_low + axis.low_margin, axis.page_high - axis.high_margin};
  if (axis.scale) {
    const double measured = double(axis.size) + axis.low_margin + axis.high_margin;
    // A page measured with no size at all has nothing to scale from.
    const double s = measured > 0 ? double(axis.page_high - axis.page_low) / measured : 1.0;
    const auto low_scaled = [&] { return Truncated(axis.page_low + axis.low_margin * s); };
    const auto high_scaled = [&] { return Truncated(axis.page_high - axis.high_margin * s); };
    if (axis.scale_low_margin && axis.scale_high_margin) return {low_scaled(), high_scaled()};
    if (axis.scale_low_margin || axis.anchor_high) return {low_scaled(), axis.page_high - axis.high_margin};
    return {axis.page_low + axis.low_margin, high_scaled()};
  }
  if (axis.anchor_high) {
    const int high = axis.page_high - axis.high_margin;
    return {high - axis.size, high};
  }
  return present;
}

}  // namespace

ResizeEntry MeasureControl(int control_id, std::uint32_t flags, const Edges& page, const Edges& control) {
  return ResizeEntry{
      .control_id = control_id,
      .flags = flags,
      .top_margin = control.top - page.top,
      .bottom_margin = page.bottom - control.bottom,
      .left_margin = control.left - page.left,
      .right_margin = page.right - control.right,
      .width = control.width(),
      .height = control.height(),
  };
}

Edges LayoutControl(const ResizeEntry& entry, const Edges& page, const Edges& present) {
  const std::uint32_t f = entry.flags;
  const Span horizontal = LayoutAxis(
      Axis{page.left, page.right, entry.left_margin, entry.right_margin, entry.width, (f & kAnchorLeft) != 0,
           (f & kAnchorRight) != 0, (f & kScaleHorizontal) != 0, (f & kScaleLeftMargin) != 0,
           (f & kScaleRightMargin) != 0},
      {present.left, present.right});
  const Span vertical = LayoutAxis(
      Axis{page.top, page.bottom, entry.top_margin, entry.bottom_margin, entry.height, (f & kAnchorTop) != 0,
           (f & kAnchorBottom) != 0, (f & kScaleVertical) != 0, (f & kScaleTopMargin) != 0,
           (f & kScaleBottomMargin) != 0},
      {present.top, present.bottom});
  return Edges{horizontal.low, vertical.low, horizontal.high, vertical.high};
}

}  // namespace deskmill
