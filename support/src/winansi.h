#pragma once

#include <cstdint>
#include <optional>

namespace support {

// The WinAnsiEncoding (Windows-1252) code of a character, which is how the twelve
// standard fonts draw text in both programs: the printable ASCII characters, the 27
// typographic characters of 0x80 to 0x9F and U+00A0 to U+00FF. Control characters
// (tab, CR and LF included) have none: a caller splits lines before it asks. One rule,
// so that the characters the desktop reports as lost are exactly the ones the server
// prints as "?".
std::optional<std::uint8_t> winansi_code(char32_t character);

}  // namespace support
