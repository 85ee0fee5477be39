/*
 * Tests the path and OsString conversions in both directions on Linux byte paths. The cases cover
 * surrogates that only WTF-8 can carry, bytes that are not UTF-8, the narrowing of elements to 16
 * bits, and how an empty but present path box is written.
 */
#include "protocol/src/os_string.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using protocol::os_string_box_from_path;
using protocol::os_string_from_path;
using protocol::path_from_os_string;

// Copies the repeated field into a vector so that EXPECT_EQ can compare it and print it on
// failure.
std::vector<std::uint32_t> chars_of(const numbrell::OsString& s) {
  return {s.chars().begin(), s.chars().end()};
}

numbrell::OsString os_string(const std::vector<std::uint32_t>& units) {
  numbrell::OsString s;
  for (const auto u : units) s.add_chars(u);
  return s;
}

struct PathCase {
  std::string name;
  std::string path;  // the Linux path's bytes
  std::vector<std::uint32_t> chars;
};

// Both directions: the path gives these elements, and these elements give the path.
TEST(OsString, PathsRoundTrip) {
  const std::vector<PathCase> cases = {
      {"ASCII", "C:\\a", {67, 58, 92, 97}},
      {"outside the BMP as a surrogate pair", "\xF0\x9F\x98\x80", {55357, 56832}},
      {"lone high surrogate kept through WTF-8", "\xED\xA0\xBD", {55357}},
      {"lone low surrogate between letters", "a\xED\xB8\x80z", {97, 56832, 122}},
      {"Latin-1 letter", "/tmp/caf\xC3\xA9.pdf", {'/', 't', 'm', 'p', '/', 'c', 'a', 'f', 233, '.', 'p', 'd', 'f'}},
      {"empty", "", {}},
  };
  // Each case is checked both ways, so a lossy conversion in either direction fails.
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(chars_of(os_string_from_path(c.path)), c.chars);
    // native() is the byte string on Linux, so the comparison is byte for byte.
    EXPECT_EQ(path_from_os_string(os_string(c.chars)).native(), c.path);
  }
}

TEST(OsString, ElementsKeepTheirLow16Bits) {
  // 'A' + 65536 is 65601; the mask drops bit 16 and leaves 65.
  EXPECT_EQ(path_from_os_string(os_string({'A' + 65536})).native(), "A");
  // 0xFFFFFFFF narrows to 0xFFFF, a noncharacter that still encodes as the three bytes EF BF BF.
  EXPECT_EQ(path_from_os_string(os_string({0xFFFFFFFF})).native(), "\xEF\xBF\xBF");
  // default_instance is what an absent field reads as, and it yields the empty path.
  EXPECT_EQ(path_from_os_string(numbrell::OsString::default_instance()).native(), "");
}

// A Linux name need not be UTF-8; what cannot be said in UTF-16 is sent as U+FFFD.
TEST(OsString, BytesThatAreNotUtf8BecomeReplacementCharacters) {
  // 0xFF is not WTF-8, so it becomes U+FFFD while its neighbours 'a' and 'b' come through
  // unchanged.
  EXPECT_EQ(chars_of(os_string_from_path("a\xFF" "b")), (std::vector<std::uint32_t>{97, 0xFFFD, 98}));
}

TEST(OsString, BoxIsPresentEvenForTheEmptyPath) {
  numbrell::CountPagesRequest request;
  request.set_allocated_file_path(os_string_box_from_path("").release());
  EXPECT_TRUE(request.has_file_path());
  // The two bytes are the tag of field 1 with wire type 2 and a zero length: a present, empty
  // sub-message, where an absent one would write nothing.
  EXPECT_EQ(request.SerializeAsString(), std::string("\x0A\x00", 2));
}

}  // namespace
