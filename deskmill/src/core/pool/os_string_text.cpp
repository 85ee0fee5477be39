#include "deskmill/src/core/pool/os_string_text.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "deskmill/src/core/app/text.h"
#include "support/src/text_encoding.h"

namespace deskmill {
namespace {

constexpr wchar_t kWideReplacement = 0xFFFD;
// The bytes of a lone surrogate in a name on disk (ED A0 80 for U+D800).
constexpr std::size_t kLoneSurrogateBytes = 3;


numbrell::OsString OsStringOfUnits(const std::vector<std::uint16_t>& units) {
  numbrell::OsString os_string;
  os_string.mutable_chars()->Reserve(static_cast<int>(units.size()));
  for (const std::uint16_t unit : units) os_string.add_chars(unit);
  return os_string;
}

}  // namespace

numbrell::OsString OsStringFromUtf8(std::string_view utf8) { return OsStringOfUnits(support::wtf8_to_utf16(utf8)); }

numbrell::OsString OsStringFromWide(std::wstring_view wide) {
  std::vector<std::uint16_t> units;
  units.reserve(wide.size());
  for (const char32_t code_point : CodePointsOf(wide)) support::append_utf16(units, code_point);
  return OsStringOfUnits(units);
}

std::wstring WideFromOsString(const numbrell::OsString& os_string) {
  std::u32string units;
  units.reserve(static_cast<std::size_t>(os_string.chars_size()));
  for (const std::uint32_t element : os_string.chars()) units += static_cast<std::uint16_t>(element);
  std::wstring wide;
  wide.reserve(units.size());
  for (const char32_t code_point : support::join_surrogate_pairs(std::move(units))) {
    if (support::is_surrogate(code_point)) {
      // The server reads such a name from bytes that are no UTF-8, and the desktop reads
      // each of those bytes as U+FFFD: the name shows as it would listed from its folder.
      wide.append(kLoneSurrogateBytes, kWideReplacement);
    } else {
      wide += static_cast<wchar_t>(code_point);
    }
  }
  return wide;
}

}  // namespace deskmill
