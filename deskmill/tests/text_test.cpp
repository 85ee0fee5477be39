/*
 * Tests the UTF-8 and wide conversions for round trips, empty text and U+FFFD in place of invalid
 * input, then the path, trim and line-break helpers.
 */
#include "deskmill/src/core/app/text.h"

#include <gtest/gtest.h>

namespace deskmill {
namespace {

TEST(TextConversions, NonAsciiPathSurvivesTheRoundTrip) {
  const std::string path = "/home/user/\xC3\x9Cn\xC3\xAF" "c\xC3\xB8" "d\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x93\x84.pdf";
  const std::wstring wide = Utf8ToWide(path);
  // "/home/user/" is 11 characters, so finding the character at index 11 shows it became a single
  // wide character straight after them.
  EXPECT_EQ(wide.find(L'\u00DC'), 11u);
  EXPECT_EQ(WideToUtf8(wide), path);
  EXPECT_EQ(Utf8ToCString(CStringToUtf8(wide)), wide);
}

TEST(TextConversions, EmptyTextStaysEmpty) {
  EXPECT_EQ(Utf8ToWide(""), L"");
  EXPECT_EQ(WideToUtf8(L""), "");
}

TEST(TextConversions, InvalidUtf8BecomesReplacementCharacters) {
  // The invalid byte becomes one U+FFFD and its neighbours stay as they were.
  EXPECT_EQ(Utf8ToWide("a\xFF" "b"), L"a\uFFFDb");
}

TEST(TextConversions, WideUnitsThatAreNoCharacterBecomeReplacementCharacters) {
  const struct {
    std::wstring wide;
    std::string utf8;
  } cases[] = {
      {std::wstring{L'a', wchar_t(0xD800), L'b'}, "a\xEF\xBF\xBD" "b"},       // lone high surrogate
      {std::wstring{wchar_t(0xDC00)}, "\xEF\xBF\xBD"},                       // lone low surrogate
      {std::wstring{wchar_t(0xD83D), wchar_t(0xDCC4)}, "\xF0\x9F\x93\x84"},  // a UTF-16 pair
      {std::wstring{wchar_t(0x110000)}, "\xEF\xBF\xBD"},
      {std::wstring{wchar_t(-1)}, "\xEF\xBF\xBD"},
      {std::wstring(L"a\0b", 3), std::string("a\0b", 3)},
  };
  // Lone surrogates, values above U+10FFFF and wchar_t(-1) each give U+FFFD's three bytes, a
  // proper surrogate pair joins into one four-byte character, and an embedded NUL is kept.
  for (const auto& c : cases) EXPECT_EQ(WideToUtf8(c.wide), c.utf8);
}

TEST(TextOperations, LastPathComponentAndTrim) {
  const struct {
    std::string_view path;
    std::string_view last;
  } cases[] = {
      {"/a/b/c.pdf", "c.pdf"}, {"c.pdf", "c.pdf"}, {"/a/b/", ""}, {"a\\b.pdf", "a\\b.pdf"}, {"", ""},
  };
  // Only '/' separates components: a backslash stays part of the name, and a trailing slash leaves
  // an empty last component.
  for (const auto& c : cases) EXPECT_EQ(LastPathComponent(c.path), c.last) << c.path;
  EXPECT_EQ(TrimBlanks(" \t\r\nABC 1\n"), "ABC 1");
  EXPECT_EQ(TrimBlanks(" \t \r\n"), "");
  EXPECT_EQ(Trim("xxAxBxx", "x"), "AxB");
  // Each one-sided trim strips only its own end; tab, CR and LF count as blanks.
  EXPECT_EQ(TrimLeftBlanks(" \tA B\r\n"), "A B\r\n");
  EXPECT_EQ(TrimRightBlanks(" \tA B\r\n"), " \tA B");
  EXPECT_EQ(TrimLeftBlanks(" \n"), "");
}

TEST(TextOperations, LineBreaksOfBoxesAndTemplates) {
  EXPECT_EQ(WithCrLfBreaks(L"a\nb\r\nc\n"), L"a\r\nb\r\nc\r\n");
  // Only a bare LF gains a CR; the lone CR after it is left alone.
  EXPECT_EQ(WithCrLfBreaks(L"\n\rx"), L"\r\n\rx");
  // Only CR LF pairs become LF; a lone CR and an LF then CR stay.
  EXPECT_EQ(WithLineFeedBreaks(L"a\r\nb\rc\n\r"), L"a\nb\rc\n\r");
}

}  // namespace
}  // namespace deskmill
