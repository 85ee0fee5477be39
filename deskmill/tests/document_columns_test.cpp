/*
 * Tests FillingColumn. Fit stretches a column to fill the width a list leaves after its other
 * columns, but never narrower than a least width. WidthToStore gives back that least width when
 * asked about the width Fit last returned, so a stretched width is never stored for the next
 * start. Any other width passed to WidthToStore, such as one the user drags to, becomes the new
 * least width.
 */
#include "deskmill/src/core/documents/document_columns.h"

#include <gtest/gtest.h>

namespace deskmill {
namespace {

TEST(FillingColumn, TakesTheRoomTheOtherColumnsLeaveAndFollowsTheListBothWays) {
  FillingColumn folder(100);
  // The room left is 600 - 200 = 400, which is more than the least width of 100, so the column
  // takes all 400.
  EXPECT_EQ(folder.Fit(100, 200, 600), 400);
  EXPECT_EQ(folder.Fit(400, 200, 900), 700) << "the window grew";
  EXPECT_EQ(folder.Fit(700, 200, 450), 250) << "the window shrank";
  // Here 250 - 200 leaves only 50, which is below the least width, so Fit holds the column at 100.
  EXPECT_EQ(folder.Fit(250, 200, 250), 100) << "never narrower than the width it was given";
  EXPECT_EQ(folder.Fit(100, 700, 600), 100) << "other columns wider than the list";
  EXPECT_EQ(folder.WidthToStore(100), 100);
}

TEST(FillingColumn, KeepsTheGivenWidthNotTheStretchedOneForTheNextStart) {
  FillingColumn folder(120);
  const int stretched = folder.Fit(120, 200, 900);
  ASSERT_EQ(stretched, 700);
  EXPECT_EQ(folder.WidthToStore(stretched), 120);
}

TEST(FillingColumn, AWidthTheUserDragsToBecomesItsLeastWidthAndIsKept) {
  FillingColumn folder(100);
  ASSERT_EQ(folder.Fit(100, 200, 600), 400);
  // The user drags the column's edge out to 500 pixels.
  EXPECT_EQ(folder.WidthToStore(500), 500);
  EXPECT_EQ(folder.Fit(500, 200, 600), 500);
  EXPECT_EQ(folder.Fit(500, 200, 1000), 800);
  // 800 is exactly the width Fit just returned, so the stored width stays at the dragged 500
  // rather than the stretched 800.
  EXPECT_EQ(folder.WidthToStore(800), 500);
  // Shrinking the window leaves 100 pixels of room, but the dragged width of 500 is now the floor.
  EXPECT_EQ(folder.Fit(800, 200, 300), 500);
}

TEST(FillingColumn, AWidthSetBeforeAnyFitIsTheOneKept) {
  FillingColumn folder(100);
  EXPECT_EQ(folder.WidthToStore(333), 333);
  EXPECT_EQ(folder.Fit(333, 200, 400), 333);
}

}  // namespace
}  // namespace deskmill
