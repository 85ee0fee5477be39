/*
 * Tests the one-byte document encoding and the text conversions built on it. pdfdoc_encode_char
 * gives a code point's one-byte code, or nothing. text_string_bytes uses those codes when every
 * character has one, and UTF-16 after a FE FF byte order mark otherwise. lossy_utf8_bytes turns
 * UTF-16 units into UTF-8.
 */
#include "pdfkiln/src/pdf/pdfdoc.h"

#include <gtest/gtest.h>

#include <vector>

namespace pdfkiln::pdf {
namespace {

using cos::Bytes;

// Counting every code point below 0x10000 fixes the size of the table. A code point above that
// range, such as 0x1F600, has no code.
TEST(PdfDocEncoding, MapsExactly223Characters) {
  int mapped = 0;
  for (char32_t c = 0; c < 0x10000; ++c)
    if (pdfdoc_encode_char(c)) ++mapped;
  EXPECT_EQ(mapped, 223);
  EXPECT_FALSE(pdfdoc_encode_char(0x1F600));
}

TEST(PdfDocEncoding, CodesOfTellingCharacters) {
  // Byte 0xA0 goes to 0x20AC, so U+00A0 gets no code. Tab, LF and CR are unmapped too, so text
  // holding any of them takes the UTF-16 form.
  const std::pair<char32_t, std::optional<std::uint8_t>> cases[] = {
      {U'A', 0x41},    {U'~', 0x7E},    {0x02D8, 0x18},       {0x02DC, 0x1F},       {0x2022, 0x80},
      {0x2122, 0x92},  {0x0141, 0x95},  {0x017E, 0x9E},       {0x20AC, 0xA0},       {0x00E9, 0xE9},
      {0x00FF, 0xFF},  {0x00A1, 0xA1},  {U'\t', std::nullopt}, {U'\n', std::nullopt}, {U'\r', std::nullopt},
      {0x7F, std::nullopt}, {0xAD, std::nullopt}, {0xB2, std::nullopt}, {0xB3, std::nullopt},
      {0xB9, std::nullopt}, {0xC4, std::nullopt}, {0xFB01, std::nullopt}, {0xFB02, std::nullopt},
      {0xA0, std::nullopt},
  };
  for (const auto& [character, code] : cases) EXPECT_EQ(pdfdoc_encode_char(character), code) << int(character);
}

TEST(TextString, SingleByteWhenEveryCharacterHasACode) {
  EXPECT_EQ(text_string_bytes("abc"), (Bytes{0x61, 0x62, 0x63}));
  EXPECT_EQ(text_string_bytes("\xC3\xA9"), (Bytes{0xE9}));
  EXPECT_EQ(text_string_bytes(""), Bytes{});
}

TEST(TextString, Utf16WithByteOrderMarkOtherwise) {
  EXPECT_EQ(text_string_bytes("a\xC3\x84"), (Bytes{0xFE, 0xFF, 0x00, 0x61, 0x00, 0xC4}));
  // A code point past 0xFFFF takes a surrogate pair after the mark: 0x1F600 becomes D83D DE00.
  EXPECT_EQ(text_string_bytes("x\xF0\x9F\x98\x80"), (Bytes{0xFE, 0xFF, 0x00, 0x78, 0xD8, 0x3D, 0xDE, 0x00}));
  EXPECT_EQ(cos::Object::text_string("a\xC3\x84"), cos::Object::parens_string(Bytes{0xFE, 0xFF, 0, 0x61, 0, 0xC4}));
}

TEST(LossyUtf8, UnpairedSurrogatesBecomeReplacementCharacters) {
  const std::vector<std::uint16_t> name = {u'a', 0xD83D, u'b', 0xD83D, 0xDE00, 0xDC00};
  // An unpaired unit becomes EF BF BD. That covers a high surrogate before 'b', a lone low
  // surrogate, and a high surrogate at the very end. The valid pair D83D DE00 becomes four bytes.
  EXPECT_EQ(lossy_utf8_bytes(name), (Bytes{'a', 0xEF, 0xBF, 0xBD, 'b', 0xF0, 0x9F, 0x98, 0x80, 0xEF, 0xBF, 0xBD}));
  const std::vector<std::uint16_t> trailing_high = {0xE9, 0xD800};
  EXPECT_EQ(lossy_utf8_bytes(trailing_high), (Bytes{0xC3, 0xA9, 0xEF, 0xBF, 0xBD}));
}

}  // namespace
}  // namespace pdfkiln::pdf
