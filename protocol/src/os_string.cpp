/*
 * Converts filesystem paths to and from the OsString message, whose repeated chars field holds one
 * UTF-16 code unit per element, by way of the WTF-8 and UTF-16 conversions in support.
 * path_from_os_string keeps only the low 16 bits of each element, so path_refusal is what reports
 * the elements it would alter, and the NULs that would end a system call early.
 */
#include "protocol/src/os_string.h"

#include <algorithm>
#include <vector>

#include "support/src/text_encoding.h"

namespace protocol {

numbrell::OsString os_string_from_path(const std::filesystem::path& path) {
  numbrell::OsString os_string;
  const std::vector<std::uint16_t> units = support::wtf8_to_utf16(path.native());
  // Reserve takes an int, hence the cast; reserving first spares the field from regrowing as each
  // unit is added.
  os_string.mutable_chars()->Reserve(static_cast<int>(units.size()));
  for (const std::uint16_t unit : units) os_string.add_chars(unit);
  return os_string;
}

std::unique_ptr<numbrell::OsString> os_string_box_from_path(const std::filesystem::path& path) {
  return std::make_unique<numbrell::OsString>(os_string_from_path(path));
}

std::filesystem::path path_from_os_string(const numbrell::OsString& os_string) {
  std::vector<std::uint16_t> units;
  units.reserve(static_cast<std::size_t>(os_string.chars_size()));
  // Elements are 32-bit on the wire, and the mask keeps the low 16 bits: 65601 ('A' + 65536)
  // becomes 65, the letter A.
  for (const std::uint32_t element : os_string.chars())
    units.push_back(static_cast<std::uint16_t>(element & 0xFFFF));
  return std::filesystem::path(support::utf16_to_wtf8(units));
}

std::optional<std::string> path_refusal(const numbrell::OsString& os_string) {
  const auto& chars = os_string.chars();
  if (std::any_of(chars.begin(), chars.end(), [](const std::uint32_t element) { return element > 0xFFFF; }))
    return "a path holds a character above U+FFFF, which is no UTF-16 code unit";
  if (std::any_of(chars.begin(), chars.end(), [](const std::uint32_t element) { return element == 0; }))
    return "a path holds a NUL character, which no file name can";
  return std::nullopt;
}

}  // namespace protocol
