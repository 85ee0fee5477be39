#include "deskmill/src/core/storage/window_placement.h"

#include <gtest/gtest.h>

namespace deskmill {

// How a failed expectation shows a placement; found by the test framework beside the type.
void PrintTo(const Placement& p, std::ostream* out) { *out << p.x << "," << p.y << " " << p.width << "x" << p.height; }

namespace {

TEST(WindowPlacement, OnlyAStoredSizeAboveZeroIsASavedPlacement) {
  EXPECT_EQ(SavedPlacement({0, 0, 800, 600}), (Placement{0, 0, 800, 600}));
  EXPECT_EQ(SavedPlacement({-300, 20, 800, 600}), (Placement{-300, 20, 800, 600}));
  EXPECT_EQ(SavedPlacement({100, 50, 0, 0}), std::nullopt);  // a first start's
  EXPECT_EQ(SavedPlacement({100, 50, -1, 600}), std::nullopt);  // the toolkit's "default size"
}

// A saved placement comes back as it was left, moved and shrunk only as far as the
// display's client area needs; a first start is centred in it.
TEST(WindowPlacement, OpensWholeInTheClientArea) {
  const Placement area{0, 0, 1280, 800};
  const Placement preferred{0, 0, 800, 600};
  const struct {
    std::optional<Placement> saved;
    Placement opened;
  } cases[] = {
      {std::nullopt, {240, 100, 800, 600}},
      {{{100, 50, 800, 600}}, {100, 50, 800, 600}},
      {{{0, 0, 800, 600}}, {0, 0, 800, 600}},           // the corner is a place like any other
      {{{480, 200, 800, 600}}, {480, 200, 800, 600}},   // touching the right and bottom edges
      {{{481, 201, 800, 600}}, {480, 200, 800, 600}},   // a pixel past both: moved back
      {{{-20, -5, 800, 600}}, {0, 0, 800, 600}},
      {{{100, 50, 2000, 1200}}, {0, 0, 1280, 800}},      // larger than the screen: shrunk
      {{{2147483647, 50, 2147483647, 600}}, {0, 50, 1280, 600}},
      {{{3000, 900, 800, 600}}, {480, 200, 800, 600}},  // on a screen since gone
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.saved ? ::testing::PrintToString(*c.saved) : "none");
    EXPECT_EQ(OpeningPlacement(c.saved, preferred, area), c.opened);
  }
}

// Large fonts ask for more than the screen has: the first window takes the whole
// client area and no more, below a panel that takes the top of the screen.
TEST(WindowPlacement, APreferredSizeLargerThanTheAreaTakesTheArea) {
  const Placement area{0, 32, 1280, 768};
  EXPECT_EQ(OpeningPlacement(std::nullopt, {0, 0, 1900, 1100}, area), (Placement{0, 32, 1280, 768}));
  EXPECT_EQ(OpeningPlacement(std::nullopt, {0, 0, 1000, 1100}, area), (Placement{140, 32, 1000, 768}));
}

TEST(WindowPlacement, AnAreaNotAtTheOriginBoundsFromItsOwnEdges) {
  const Placement area{1280, 24, 1920, 1056};
  EXPECT_EQ(OpeningPlacement(Placement{1300, 40, 800, 600}, {}, area), (Placement{1300, 40, 800, 600}));
  EXPECT_EQ(OpeningPlacement(Placement{100, 10, 800, 600}, {}, area), (Placement{1280, 24, 800, 600}));
  EXPECT_EQ(OpeningPlacement(std::nullopt, {0, 0, 800, 600}, area), (Placement{1840, 252, 800, 600}));
}

}  // namespace
}  // namespace deskmill
