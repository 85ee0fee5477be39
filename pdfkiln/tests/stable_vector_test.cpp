// Elements of a StableVector stay where they were placed while it grows.
#include "pdfkiln/src/cos/stable_vector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pdfkiln::cos {
namespace {

// With blocks of 4, thirteen pushes fill three blocks and start a fourth, so each address taken
// right after its push is checked again after the later blocks were added.
TEST(StableVector, KeepsElementsInPlaceAcrossBlocks) {
  StableVector<std::string, 4> strings;
  std::vector<const std::string*> places;
  for (int i = 0; i < 13; ++i) {
    strings.push_back("element " + std::to_string(i));
    places.push_back(&strings[static_cast<std::size_t>(i)]);
  }
  ASSERT_EQ(strings.size(), 13u);
  for (std::size_t i = 0; i < places.size(); ++i) {
    EXPECT_EQ(&strings[i], places[i]);
    EXPECT_EQ(strings[i], "element " + std::to_string(i));
  }
  // Writing through the mutable operator[] and reading through a const reference checks that both
  // overloads reach the same stored element.
  strings[5] = "replaced";
  const StableVector<std::string, 4>& read_only = strings;
  EXPECT_EQ(read_only[5], "replaced");
  EXPECT_EQ(read_only[12], "element 12");
}

}  // namespace
}  // namespace pdfkiln::cos
