/*
 * Checks, for each number from -1 to 7, whether location_from_i32 accepts it and whether is_top
 * holds. It also checks that stamp_location gives BottomCenter for any number that is not
 * accepted.
 */
#include "pagemillcore/src/answers/location.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using pagemillcore::answers::is_top;
using pagemillcore::answers::location_from_i32;
using pagemillcore::answers::stamp_location;

TEST(Location, FromNumberAndTopEdge) {
  struct Case {
    std::int32_t number;
    bool defined;
    bool top;
  };
  // 0 to 5 are defined, and of these only 1, 2 and 3 are top. 6, 7 and -1 are undefined.
  const std::vector<Case> cases = {{0, true, false}, {1, true, true},  {2, true, true},
                                   {3, true, true},  {4, true, false}, {5, true, false},
                                   {6, false, false}, {7, false, false}, {-1, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    const auto location = location_from_i32(c.number);
    ASSERT_EQ(location.has_value(), c.defined);
    if (location) {
      EXPECT_EQ(*location, c.number);
      EXPECT_EQ(is_top(*location), c.top);
    }
    // The ternary dereferences `location` only when the case is defined, so undefined numbers
    // never touch the empty optional.
    EXPECT_EQ(stamp_location(c.number), c.defined ? *location : numbrell::BottomCenter);
  }
}

}  // namespace
