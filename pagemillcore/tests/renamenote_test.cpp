#include "pagemillcore/src/answers/renamenote.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pagemillcore::answers {
namespace {

std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(RenameNote, WritesPrefixNameAndLineFeed) {
  EXPECT_EQ(RenameNote::for_old_name("a.pdf"), "% File Renamed: a.pdf\n");
}

TEST(RenameNote, ReadsTheRecordedName) {
  struct Case {
    std::string after_marker;
    std::string expected;
  };
  const Case cases[] = {
      {"% File Renamed: a.pdf\n1 0 obj", "a.pdf"},
      {"% File Renamed: \n", ""},
      {"% File Renamed: no line feed", "no line feed"},
      {"% File Renamed: cr kept\r\nx", "cr kept\r"},
      {"% file renamed: a.pdf\n", ""},
      {"1 0 obj\n<<>>", ""},
      {"% File Rena", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RenameNote::recorded_name(bytes(c.after_marker)), c.expected) << c.after_marker;
  }
}

TEST(RenameNote, ReadsNoFurtherThanTheReadSize) {
  std::string long_note = "% File Renamed: " + std::string(9000, 'x');
  EXPECT_EQ(RenameNote::recorded_name(bytes(long_note)).size(), 8192u - 16u);
}

// Undo takes our update to start right behind the note, so its length must cover the
// line feed too, and nothing where no note stands.
TEST(RenameNote, LengthCoversTheLineWithItsLineFeed) {
  EXPECT_EQ(RenameNote::length(bytes("% File Renamed: a.pdf\n1 0 obj")), 22u);
  EXPECT_EQ(RenameNote::length(bytes("% File Renamed: cut")), 19u);
  EXPECT_EQ(RenameNote::length(bytes("1 0 obj\n")), 0u);
  EXPECT_EQ(RenameNote::length(bytes("")), 0u);
}

struct OldNameCase {
  std::string path;
  std::string name;
};

class OldName : public ::testing::TestWithParam<OldNameCase> {};

// A lone surrogate reached the disk as the three bytes WTF-8 gives it, but the client
// named one character: one replacement character for it, as for each stray byte.
TEST_P(OldName, IsTheLastComponentAsUtf8) { EXPECT_EQ(old_file_name(GetParam().path), GetParam().name); }

INSTANTIATE_TEST_SUITE_P(
    Names, OldName,
    ::testing::Values(OldNameCase{"/tmp/dir/Report 1.pdf", "Report 1.pdf"},
                      OldNameCase{"/tmp/\xC3\x9C \xF0\x9F\x93\x84.pdf", "\xC3\x9C \xF0\x9F\x93\x84.pdf"},
                      OldNameCase{"/tmp/a\xff.pdf", "a\xEF\xBF\xBD.pdf"},
                      OldNameCase{"/tmp/a\xED\xA0\x80" "b.pdf", "a\xEF\xBF\xBD" "b.pdf"},
                      OldNameCase{"/tmp/\xED\xB0\x80\xED\xA0\xBD.pdf", "\xEF\xBF\xBD\xEF\xBF\xBD.pdf"}));

}  // namespace
}  // namespace pagemillcore::answers
