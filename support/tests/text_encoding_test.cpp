/*
 * Tests the round trip between UTF-16 code units and WTF-8, which keeps unpaired surrogates, along
 * with lossy repair of invalid UTF-8 and the widening of Latin-1 bytes.
 */
#include "support/src/text_encoding.h"

#include <gtest/gtest.h>

namespace support {
namespace {

TEST(TextEncoding, Wtf8KeepsLoneSurrogatesAndPairs) {
  const std::vector<std::vector<std::uint16_t>> cases{
      {0x0043, 0x003A},        // "C:"
      {0xD83D, 0xDE00},        // U+1F600
      {0x0061, 0xD800, 0x62},  // lone high surrogate
      {0xDC00},                // lone low surrogate
  };
  // Each case must come back unit for unit, lone surrogates included.
  for (const auto& units : cases) EXPECT_EQ(wtf8_to_utf16(utf16_to_wtf8(units)), units);
  // A valid surrogate pair must become one four-byte sequence, not two three-byte ones.
  EXPECT_EQ(utf16_to_wtf8(std::vector<std::uint16_t>{0xD83D, 0xDE00}), "\xF0\x9F\x98\x80");
}

TEST(TextEncoding, InvalidUtf8BecomesReplacementCharacter) {
  EXPECT_EQ(lossy_utf8("\xC3\xA9"), "\xC3\xA9");
  // An invalid byte is replaced rather than dropped or passed through.
  EXPECT_EQ(lossy_utf8("\xE9"), "\xEF\xBF\xBD");
  EXPECT_EQ(wtf8_to_utf16("\xFF"), std::vector<std::uint16_t>{0xFFFD});
}

TEST(TextEncoding, Latin1ShowsEachByteAsItsCharacter) {
  EXPECT_EQ(latin1_to_utf8(std::string_view("\xFF", 1)), "\xC3\xBF");
}

}  // namespace
}  // namespace support
