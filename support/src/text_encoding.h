#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace support {

// Each byte as the character of the same code (U+0000 to U+00FF), UTF-8 encoded:
// how PDF values are shown in log lines, whatever bytes they hold.
std::string latin1_to_utf8(std::span<const std::uint8_t> bytes);
std::string latin1_to_utf8(std::string_view bytes);

// UTF-8 read leniently: every invalid sequence becomes U+FFFD.
std::u32string utf8_to_code_points(std::string_view utf8);
std::string lossy_utf8(std::string_view bytes);
std::string code_point_to_utf8(char32_t code_point);

bool is_surrogate(char32_t unit);
// UTF-16 code units, held in units of any width, as characters: each surrogate pair
// joined into one, everything else (a lone surrogate too) kept as it is.
std::u32string join_surrogate_pairs(std::u32string units);

// UTF-16 code units to WTF-8: lone surrogates are kept as three-byte sequences so that
// a name with one survives the round trip.
std::string utf16_to_wtf8(std::span<const std::uint16_t> units);
// WTF-8 (and so UTF-8) back to UTF-16 code units; invalid bytes become U+FFFD.
std::vector<std::uint16_t> wtf8_to_utf16(std::string_view wtf8);
// One code point as UTF-16: one unit, or a surrogate pair beyond U+FFFF.
void append_utf16(std::vector<std::uint16_t>& out, char32_t code_point);

}  // namespace support
