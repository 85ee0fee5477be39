#include "deskmill/src/core/pages/dialog_layout.h"

#include <gtest/gtest.h>

namespace deskmill {
namespace {

// A page 400 x 300 with a control at (40, 30)-(140, 60): margins left 40, right 260,
// top 30, bottom 240; size 100 x 30.
const Edges kPage{0, 0, 400, 300};
const Edges kControl{40, 30, 140, 60};

Edges Laid(std::uint32_t flags, const Edges& page) {
  return LayoutControl(MeasureControl(1, flags, kPage, kControl), page, kControl);
}

TEST(DialogLayout, MeasuresMarginsAndSize) {
  const ResizeEntry entry = MeasureControl(7, kAnchorLeft, Edges{10, 20, 410, 320}, Edges{50, 50, 150, 80});
  EXPECT_EQ(entry.control_id, 7);
  EXPECT_EQ(entry.left_margin, 40);
  EXPECT_EQ(entry.right_margin, 260);
  EXPECT_EQ(entry.top_margin, 30);
  EXPECT_EQ(entry.bottom_margin, 240);
  EXPECT_EQ(entry.width, 100);
  EXPECT_EQ(entry.height, 30);
}

TEST(DialogLayout, TableOfFlags) {
  const Edges wider{0, 0, 800, 300};   // twice the width
  const Edges taller{0, 0, 400, 450};  // one and a half times the height
  const struct {
    const char* what;
    std::uint32_t flags;
    Edges page;
    Edges expected;
  } cases[] = {
      {"no flags stay", 0, wider, kControl},
      {"both anchors stretch", kAnchorLeft | kAnchorRight, wider, {40, 30, 540, 60}},
      {"right anchor moves", kAnchorRight, wider, {440, 30, 540, 60}},
      {"left anchor alone stays", kAnchorLeft, wider, kControl},
      // Twice the width: the right margin doubles, the left one stays.
      {"scale with left anchor", kScaleHorizontal | kAnchorLeft, wider, {40, 30, 280, 60}},
      {"scale with right anchor", kScaleHorizontal | kAnchorRight, wider, {80, 30, 540, 60}},
      {"scale left margin", kScaleHorizontal | kScaleLeftMargin, wider, {80, 30, 540, 60}},
      {"scale both margins", kScaleHorizontal | kScaleLeftMargin | kScaleRightMargin, wider, {80, 30, 280, 60}},
      {"bottom anchor", kAnchorBottom, taller, {40, 180, 140, 210}},
      {"all sides", kAnchorLeft | kAnchorRight | kAnchorTop | kAnchorBottom, Edges{0, 0, 800, 450},
       {40, 30, 540, 210}},
      // 1.5 times the height: 240 * 1.5 = 360 from the bottom.
      {"scale vertically", kScaleVertical | kAnchorTop, taller, {40, 30, 140, 90}},
      {"both anchors win over scaling", kAnchorLeft | kAnchorRight | kScaleHorizontal, wider, {40, 30, 540, 60}},
  };
  for (const auto& c : cases) EXPECT_EQ(Laid(c.flags, c.page), c.expected) << c.what;
}

TEST(DialogLayout, ScaledEdgesAreTruncatedTowardZero) {
  // 401 / 400 = 1.0025: 260 * 1.0025 = 260.65, so the right edge is 401 - 260.65 =
  // 140.35, truncated to 140; the left margin scaled, 40.1, gives 40.
  const Edges page{0, 0, 401, 300};
  EXPECT_EQ(Laid(kScaleHorizontal | kScaleLeftMargin | kScaleRightMargin, page), (Edges{40, 30, 140, 60}));
  // A page that lies left of the origin truncates toward zero, not downward.
  const Edges shifted{-1000, 0, -599, 300};
  const ResizeEntry entry = MeasureControl(1, kScaleHorizontal | kScaleLeftMargin, Edges{-1000, 0, -600, 300},
                                           Edges{-960, 30, -860, 60});
  // -1000 + 40 * 1.0025 = -959.9 becomes -959.
  EXPECT_EQ(LayoutControl(entry, shifted, Edges{}).left, -959);
}

TEST(DialogLayout, APageMeasuredWithNoSizeDoesNotScaleByInfinity) {
  const ResizeEntry entry = MeasureControl(1, kScaleHorizontal | kScaleVertical, Edges{}, Edges{});
  EXPECT_EQ(LayoutControl(entry, Edges{0, 0, 200, 100}, Edges{}), (Edges{0, 0, 200, 100}));
}

}  // namespace
}  // namespace deskmill
