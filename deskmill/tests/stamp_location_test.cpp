#include "deskmill/src/core/templates/stamp_location.h"

#include <gtest/gtest.h>

namespace deskmill {
namespace {

// What the Bates page, the run, the stamp request and the label sheet read from one
// rule: which places have a side, and where an alternating job puts the stamp on odd
// and on even pages. A job that does not alternate keeps every page at its place.
TEST(StampPlacement, OnlyAStampWithASideIsMirroredOnEvenPages) {
  const struct {
    int code;
    bool has_side;
    int alternating_even_page;
  } cases[] = {
      {kTopLeft, true, kTopRight},          {kTopCenter, false, kTopCenter},
      {kTopRight, true, kTopLeft},          {kBottomLeft, true, kBottomRight},
      {kBottomCenter, false, kBottomCenter}, {kBottomRight, true, kBottomLeft},
      // A code the page never stores, from a list file edited by hand.
      {0, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(HasSide(c.code), c.has_side);

    const StampPlacement alternating(c.code, true);
    EXPECT_EQ(alternating.mirrored(), c.has_side);
    EXPECT_EQ(alternating.CodeOnPage(false), c.code);
    EXPECT_EQ(alternating.CodeOnPage(true), c.alternating_even_page);

    const StampPlacement fixed(c.code, false);
    EXPECT_FALSE(fixed.mirrored());
    EXPECT_EQ(fixed.CodeOnPage(false), c.code);
    EXPECT_EQ(fixed.CodeOnPage(true), c.code);
  }
}

}  // namespace
}  // namespace deskmill
