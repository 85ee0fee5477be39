#include "deskmill/src/core/pool/os_string_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "deskmill/src/core/app/text.h"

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

}  // namespace
}  // namespace deskmill
