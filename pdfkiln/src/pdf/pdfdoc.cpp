/*
 * Turns UTF-8 text into the bytes of a PDF text string and turns UTF-16 units back into UTF-8.
 * text_string_bytes asks pdfdoc_encode_char for a single-byte code for each character, and if any
 * one is missing it switches to a UTF-16BE encoding with a byte order mark. lossy_utf8_bytes goes
 * the other way, joining surrogate pairs and replacing any unit left unpaired. Object::text_string
 * wraps the encoded bytes as a parenthesised string.
 */
#include "pdfkiln/src/pdf/pdfdoc.h"

#include <array>

#include "support/src/text_encoding.h"

namespace pdfkiln::pdf {
namespace {

// Codes 0x18 to 0x1F: the spacing accents.
constexpr std::array<char32_t, 8> kAccents = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
// Codes 0x80 to 0x92: punctuation and symbols.
constexpr std::array<char32_t, 19> kSymbols = {0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192,
                                               0x2044, 0x2039, 0x203A, 0x2212, 0x2030, 0x201E, 0x201C,
                                               0x201D, 0x2018, 0x2019, 0x201A, 0x2122};
// Codes 0x95 to 0x9E: Latin Extended letters.
constexpr std::array<char32_t, 10> kLetters = {0x0141, 0x0152, 0x0160, 0x0178, 0x017D,
                                               0x0131, 0x0142, 0x0153, 0x0161, 0x017E};

// Searches the table in order, and the entry at index i has the code first_code + i. For example,
// 0x2026 at index 3 of kSymbols gives 0x83.
template <std::size_t N>
std::optional<std::uint8_t> find_in(const std::array<char32_t, N>& table, char32_t character,
                                    std::uint8_t first_code) {
  for (std::size_t i = 0; i < N; ++i)
    if (table[i] == character) return static_cast<std::uint8_t>(first_code + i);
  return std::nullopt;
}

// Writes the high byte first. The caller passes only values below 0x10000.
void push_utf16be_unit(cos::Bytes& out, char32_t unit) {
  out.push_back(static_cast<std::uint8_t>(unit >> 8));
  out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
}

cos::Bytes utf16be_with_byte_order_mark(const std::u32string& characters) {
  cos::Bytes out = {0xFE, 0xFF};
  // Reserves four bytes per character, because a character above U+FFFF takes two units.
  out.reserve(2 + 4 * characters.size());
  for (const char32_t character : characters) {
    // For example, U+1F600 minus 0x10000 is 0xF600, which gives 0xD800 + 0x3D = 0xD83D and then
    // 0xDC00 + 0x200 = 0xDE00.
    if (character >= 0x10000) {
      push_utf16be_unit(out, 0xD800 + ((character - 0x10000) >> 10));
      push_utf16be_unit(out, 0xDC00 + ((character - 0x10000) & 0x3FF));
    } else {
      push_utf16be_unit(out, character);
    }
  }
  return out;
}

void push_utf8(cos::Bytes& out, char32_t character) {
  const std::string utf8 = support::code_point_to_utf8(character);
  out.insert(out.end(), utf8.begin(), utf8.end());
}

bool is_high_surrogate(std::uint16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(std::uint16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::optional<std::uint8_t> pdfdoc_encode_char(char32_t character) {
  if (character >= 0x20 && character <= 0x7E) return static_cast<std::uint8_t>(character);
  // Latin-1 characters keep their own value as their code, except for the five listed here, which
  // have none.
  if (character >= 0xA1 && character <= 0xFF) {
    if (character == 0xAD || character == 0xB2 || character == 0xB3 || character == 0xB9 || character == 0xC4)
      return std::nullopt;
    return static_cast<std::uint8_t>(character);
  }
  if (character == 0x20AC) return std::uint8_t{0xA0};
  if (auto code = find_in(kAccents, character, 0x18)) return code;
  if (auto code = find_in(kSymbols, character, 0x80)) return code;
  // Any character not found in these tables, such as a control below 0x20, returns nothing.
  return find_in(kLetters, character, 0x95);
}

cos::Bytes text_string_bytes(std::string_view text) {
  const std::u32string characters = support::utf8_to_code_points(text);
  cos::Bytes single_byte;
  single_byte.reserve(characters.size());
  for (const char32_t character : characters) {
    const auto code = pdfdoc_encode_char(character);
    // On the first character without a code, the whole text is re-encoded as UTF-16, so one string
    // never mixes the two encodings. Empty text gives empty bytes.
    if (!code) return utf16be_with_byte_order_mark(characters);
    single_byte.push_back(*code);
  }
  return single_byte;
}

cos::Bytes lossy_utf8_bytes(std::span<const std::uint16_t> units) {
  cos::Bytes out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const std::uint16_t unit = units[i];
    // Joins a high surrogate with the low one right after it. For example, D83D DE00 gives 0x10000
    // + (0x3D << 10) + 0x200 = U+1F600.
    if (is_high_surrogate(unit) && i + 1 < units.size() && is_low_surrogate(units[i + 1])) {
      push_utf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
      push_utf8(out, 0xFFFD);
    } else {
      push_utf8(out, unit);
    }
  }
  return out;
}

}  // namespace pdfkiln::pdf

namespace pdfkiln::cos {

Object Object::text_string(std::string_view text) { return parens_string(pdf::text_string_bytes(text)); }

}  // namespace pdfkiln::cos
