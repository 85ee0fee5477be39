#include "deskmill/src/core/storage/window_placement.h"

#include <gtest/gtest.h>

namespace deskmill {
namespace {

TEST(WindowPlacement, OnlyAPlacementWhollyOnTheDesktopAndAwayFromItsCornerIsUsed) {
  const Placement desktop{0, 0, 1280, 800};
  const struct {
    Placement saved;
    bool usable;
  } cases[] = {
      {{100, 50, 800, 600}, true},
      {{1, 1, 1279, 799}, true},
      {{480, 200, 800, 600}, true},     // touching the right and bottom edges
      {{481, 200, 800, 600}, false},    // one pixel past the right edge
      {{100, 201, 800, 600}, false},    // one pixel past the bottom
      {{0, 50, 800, 600}, false},       // x at 0
      {{100, 0, 800, 600}, false},      // y at 0
      {{-20, 50, 800, 600}, false},
      {{100, 50, 2000, 600}, false},    // wider than the desktop
      {{100, 50, -1, -1}, false},       // the toolkit's "default size" stored
      {{2147483647, 50, 2147483647, 600}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsUsablePlacement(c.saved, desktop), c.usable)
        << c.saved.x << "," << c.saved.y << " " << c.saved.width << "x" << c.saved.height;
}

TEST(WindowPlacement, ADesktopNotAtTheOriginBoundsFromItsOwnEdges) {
  const Placement desktop{1280, 24, 1920, 1056};
  EXPECT_TRUE(IsUsablePlacement({1300, 40, 800, 600}, desktop));
  EXPECT_FALSE(IsUsablePlacement({100, 40, 800, 600}, desktop));
  EXPECT_FALSE(IsUsablePlacement({1300, 10, 800, 600}, desktop));
}

}  // namespace
}  // namespace deskmill
