#include "deskmill/src/core/pool/os_string_text.h"

#include <cstdint>
#include <vector>

#include "deskmill/src/core/app/text.h"
#include "support/src/text_encoding.h"

namespace deskmill {
namespace {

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
  std::vector<std::uint16_t> units;
  units.reserve(static_cast<std::size_t>(os_string.chars_size()));
  for (const std::uint32_t element : os_string.chars()) units.push_back(static_cast<std::uint16_t>(element));
  return Utf8ToWide(support::utf16_to_wtf8(units));
}

}  // namespace deskmill
