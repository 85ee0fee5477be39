/*
 * Converts between Latin-1 bytes, UTF-8, WTF-8, UTF-16 code units and code points. Every decoding
 * path goes through decode_one, which turns each bad sequence into U+FFFD and moves on by one
 * byte, so decoding never stops early. Every encoding path goes through append_utf8 or
 * append_utf16. WTF-8 differs from UTF-8 only in that decode_one is told to accept surrogates and
 * utf16_to_wtf8 writes unpaired ones as three-byte sequences.
 */
#include "support/src/text_encoding.h"

namespace support {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one generalized UTF-8 sequence at `pos`; surrogates are accepted when
// `allow_surrogates` (WTF-8). Returns the code point and advances pos; invalid input
// yields U+FFFD and advances by one byte.
char32_t decode_one(std::string_view s, std::size_t& pos, bool allow_surrogates) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  int length = 0;
  char32_t cp = 0;
  char32_t minimum = 0;
  // The lead byte's top bits give the length and its low bits the first payload bits: C3 A9 gives
  // length 2 and cp 0x03, then (0x03 << 6) | 0x29 = U+00E9.
  if ((lead & 0xE0) == 0xC0) {
    length = 2, cp = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, cp = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, cp = lead & 0x07, minimum = 0x10000;
  } else {
    ++pos;
    return kReplacement;
  }
  // A sequence cut short by the end of the input.
  if (pos + static_cast<std::size_t>(length) > s.size()) {
    ++pos;
    return kReplacement;
  }
  for (int i = 1; i < length; ++i) {
    const unsigned char next = byte(pos + static_cast<std::size_t>(i));
    if ((next & 0xC0) != 0x80) {
      // Only the lead byte is skipped, so the byte that broke the sequence is decoded again as a
      // start of its own.
      ++pos;
      return kReplacement;
    }
    cp = (cp << 6) | (next & 0x3F);
  }
  // The minimum rejects overlong forms: C0 80 decodes to 0, below 0x80, so it yields U+FFFD and
  // then a second U+FFFD for the lone 80.
  if (cp < minimum || cp > 0x10FFFF || (is_surrogate(cp) && !allow_surrogates)) {
    ++pos;
    return kReplacement;
  }
  pos += static_cast<std::size_t>(length);
  return cp;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::string latin1_to_utf8(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const std::uint8_t b : bytes) append_utf8(out, b);
  return out;
}

std::string latin1_to_utf8(std::string_view bytes) {
  return latin1_to_utf8(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::u32string utf8_to_code_points(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());  // each byte starts at most one code point
  for (std::size_t pos = 0; pos < utf8.size();) out += decode_one(utf8, pos, false);
  return out;
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  for (std::size_t pos = 0; pos < bytes.size();) append_utf8(out, decode_one(bytes, pos, false));
  return out;
}

std::string code_point_to_utf8(char32_t code_point) {
  std::string out;
  append_utf8(out, code_point);
  return out;
}

bool is_surrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

std::u32string join_surrogate_pairs(std::u32string units) {
  const auto is_high = [](char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; };
  const auto is_low = [](char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; };
  std::size_t joined = 0;
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t unit = units[i];
    // A high surrogate joins only when a low one follows at once: D83D DE00 gives 0x10000 + (0x3D
    // << 10) + 0x200 = U+1F600, and i skips the low unit.
    if (is_high(unit) && i + 1 < units.size() && is_low(units[i + 1]))
      unit = 0x10000 + ((unit - 0xD800) << 10) + (units[++i] - 0xDC00);
    // Compaction in place: joined never passes i, so no write overwrites a unit still to be read.
    units[joined++] = unit;
  }
  units.resize(joined);
  return units;
}

std::string utf16_to_wtf8(std::span<const std::uint16_t> units) {
  std::string out;
  // Lone surrogates are written as they are: that is what makes it WTF-8.
  for (const char32_t code_point : join_surrogate_pairs(std::u32string(units.begin(), units.end())))
    append_utf8(out, code_point);
  return out;
}

std::vector<std::uint16_t> wtf8_to_utf16(std::string_view wtf8) {
  std::vector<std::uint16_t> out;
  // Surrogates are allowed here, so a lone one decoded from WTF-8 comes back as the same single
  // unit.
  for (std::size_t pos = 0; pos < wtf8.size();) append_utf16(out, decode_one(wtf8, pos, true));
  return out;
}

void append_utf16(std::vector<std::uint16_t>& out, char32_t code_point) {
  // U+1F600 becomes D800 + (0xF600 >> 10) = D83D, then DC00 + (0xF600 & 0x3FF) = DE00.
  if (code_point >= 0x10000) {
    out.push_back(static_cast<std::uint16_t>(0xD800 + ((code_point - 0x10000) >> 10)));
    out.push_back(static_cast<std::uint16_t>(0xDC00 + ((code_point - 0x10000) & 0x3FF)));
  } else {
    out.push_back(static_cast<std::uint16_t>(code_point));
  }
}

}  // namespace support
