#include "support/src/random_text.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

namespace support {
namespace {

// Every character of the alphabet turns up, and nothing else does: an alphabet whose
// size does not divide 256 must not lose its last characters to the redraw.
TEST(RandomText, DrawsEveryCharacterOfItsAlphabetAndNoOther) {
  for (const std::string_view alphabet : {std::string_view("x"), std::string_view("89AB"),
                                          std::string_view("abcdefghijklmnopqrstuvwxyz0123456789")}) {
    const std::string text = random_text(4000, alphabet);
    ASSERT_EQ(text.size(), 4000u);
    EXPECT_EQ(std::set<char>(text.begin(), text.end()), std::set<char>(alphabet.begin(), alphabet.end())) << alphabet;
  }
  EXPECT_EQ(random_text(0, "ab"), "");
}

}  // namespace
}  // namespace support
