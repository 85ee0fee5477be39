#include "deskmill/src/core/pool/os_string_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "deskmill/src/core/app/text.h"
#include "support/src/text_encoding.h"

namespace deskmill {
namespace {

std::vector<std::uint32_t> Units(const numbrell::OsString& os_string) {
  return {os_string.chars().begin(), os_string.chars().end()};
}

// A wide path reaches the server as the same units as its UTF-8 text would: a pair of
// surrogates that reached the wide text stays one character, what is no character
// travels as U+FFFD.
TEST(OsStringFromWide, SendsTheUnitsOfThePathsUtf8Text) {
  const struct {
    std::wstring wide;
    std::vector<std::uint32_t> units;
  } cases[] = {
      {L"/d/\u00DC \U0001F4C4.pdf", {'/', 'd', '/', 0xDC, ' ', 0xD83D, 0xDCC4, '.', 'p', 'd', 'f'}},
      {std::wstring{L'a', wchar_t(0xD83D), wchar_t(0xDCC4)}, {'a', 0xD83D, 0xDCC4}},
      {std::wstring{wchar_t(0xDC00), L'b', wchar_t(0xD800)}, {0xFFFD, 'b', 0xFFFD}},
      {std::wstring{wchar_t(0x110000), wchar_t(-1)}, {0xFFFD, 0xFFFD}},
      {L"", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Units(OsStringFromWide(c.wide)), c.units);
    EXPECT_EQ(Units(OsStringFromWide(c.wide)), Units(OsStringFromUtf8(WideToUtf8(c.wide))));
  }
}

numbrell::OsString OsStringOf(const std::vector<std::uint32_t>& elements) {
  numbrell::OsString os_string;
  for (const std::uint32_t element : elements) os_string.add_chars(element);
  return os_string;
}

// What a path in a server's answer becomes in the desktop's wide text: a pair is one
// character, a lone surrogate three U+FFFD, an element narrowed to its low 16 bits.
TEST(WideFromOsString, ReadsTheServersUnitsAsTheNameItself) {
  const std::wstring lone(3, L'\uFFFD');
  const struct {
    std::vector<std::uint32_t> elements;
    std::wstring wide;
  } cases[] = {
      {{'/', 0xDC, '/', 0x2713, '/', 0xD83D, 0xDCC4}, L"/\u00DC/\u2713/\U0001F4C4"},
      {{'a', 0xD800, 'b'}, L"a" + lone + L"b"},
      {{0xDC00, 0xD800}, lone + lone},
      {{0xD800, 0xD800, 0xDC00}, lone + L"\U00010000"},
      {{0xDBFF}, lone},
      {{0xFFFD, 0xFFFF, 0}, std::wstring{L'\uFFFD', L'\uFFFF', L'\0'}},
      {{0x10041, 0x1D800, 0x2DC00}, L"A\U00010000"},
      {{}, L""},
  };
  for (const auto& c : cases) EXPECT_EQ(WideFromOsString(OsStringOf(c.elements)), c.wide);
}

// The same wide text as the road through WTF-8 and Utf8ToWide gave: every single unit,
// and every two units where a surrogate or its neighbour could pair.
TEST(WideFromOsString, MatchesTheTextOfItsWtf8Reading) {
  const auto through_wtf8 = [](const std::vector<std::uint16_t>& units) {
    return Utf8ToWide(support::utf16_to_wtf8(units));
  };
  for (std::uint32_t unit = 0; unit <= 0xFFFF; ++unit)
    ASSERT_EQ(WideFromOsString(OsStringOf({unit})), through_wtf8({static_cast<std::uint16_t>(unit)})) << unit;
  const std::uint16_t edges[] = {0, 'x', 0x7FF, 0x800, 0xD7FF, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFFFD, 0xFFFF};
  for (const std::uint16_t first : edges)
    for (const std::uint16_t second : edges)
      EXPECT_EQ(WideFromOsString(OsStringOf({first, second})), through_wtf8({first, second})) << first << " " << second;
}

// A name on disk that is no UTF-8 (a stray byte, a lone surrogate's three bytes) comes
// back from the server, which reads names with the same WTF-8 reading, as the desktop
// reads the name's bytes itself.
TEST(WideFromOsString, ANameThatIsNoUtf8ComesBackAsItsBytesRead) {
  const std::string names[] = {
      "/d/a\xFF" "b.pdf",
      "/d/\xED\xA0\x80.tif",
      "/d/\xC3\x9C\xED\xB0\x80x\xFE\xF0\x9F\x93\x84.pdf",
      "/d/\xE2\x9C",
  };
  for (const std::string& name : names) EXPECT_EQ(WideFromOsString(OsStringFromUtf8(name)), Utf8ToWide(name)) << name;
}

}  // namespace
}  // namespace deskmill
