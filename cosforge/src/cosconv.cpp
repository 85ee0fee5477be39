/*
 * Turns numbers, names, literal strings and cross-reference entries into PDF token bytes. Names go
 * through a table of 256 entries built at compile time, giving each byte its written form. Literal
 * strings are escaped byte by byte. Numbers are formatted into a fixed buffer by std::to_chars and
 * trimmed, and padded decimal fields make the fixed-width table lines.
 */
#include "cosforge/src/cosconv.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <ostream>
#include <system_error>

#include "cosforge/src/cos_assert.h"

namespace Cos {
namespace {

// One byte of a name as it is written: itself, or "#" and two lowercase hex digits.
struct NameByte {
  // Up to three characters; only the first `length` count.
  char text[3];
  std::uint8_t length;
};

constexpr bool StandsInNameUnchanged(unsigned char byte) {
  if (byte < 0x21 || byte > 0x7E) return false;
  switch (byte) {
    case '#': case '%': case '(': case ')': case '/':
    case '<': case '>': case '[': case ']': case '{': case '}':
      return false;
    default:
      return true;
  }
}

constexpr char kLowerHex[] = "0123456789abcdef";

constexpr std::array<NameByte, 256> MakeNameTable() {
  std::array<NameByte, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    // Example: 'A' stays "A", while a blank (0x20) becomes "#20" with lowercase digits.
    if (StandsInNameUnchanged(static_cast<unsigned char>(byte)))
      table[byte] = {{static_cast<char>(byte), 0, 0}, 1};
    else
      table[byte] = {{'#', kLowerHex[byte >> 4], kLowerHex[byte & 0xF]}, 3};
  }
  return table;
}

constexpr std::array<NameByte, 256> kNameTable = MakeNameTable();

void AppendLiteralByte(std::string& text, unsigned char byte) {
  switch (byte) {
    case '(': text += "\\("; return;
    case ')': text += "\\)"; return;
    case '\\': text += "\\\\"; return;
    case '\b': text += "\\b"; return;
    case '\t': text += "\\t"; return;
    case '\n': text += "\\n"; return;
    case '\f': text += "\\f"; return;
    case '\r': text += "\\r"; return;
    default: break;
  }
  // Printable ASCII left after the escapes above is copied as it is.
  if (byte >= 0x20 && byte <= 0x7E) {
    text += static_cast<char>(byte);
    return;
  }
  // Always three octal digits, so a digit byte that follows cannot be read as part of the escape:
  // 0x80 becomes "\200", 0x1B becomes "\033".
  const char octal[] = {'\\', static_cast<char>('0' + (byte >> 6)),
                        static_cast<char>('0' + ((byte >> 3) & 7)), static_cast<char>('0' + (byte & 7))};
  text.append(octal, sizeof octal);
}

// Writes `value` in decimal, widened with leading zeros to `width` digits.
void WritePadded(std::ostream& out, std::uint64_t value, std::size_t width) {
  // Twenty digits hold the largest 64-bit value; a value longer than `width` is written unpadded.
  char digits[20];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  const std::size_t length = static_cast<std::size_t>(result.ptr - digits);
  for (std::size_t i = length; i < width; ++i) out.put('0');
  out.write(digits, static_cast<std::streamsize>(length));
}

}  // namespace

std::size_t FormatNumber(double value, NumberTextBuffer& buffer) {
  char* const begin = buffer.data();
  const auto result =
      std::to_chars(begin, begin + buffer.size(), value, std::chars_format::fixed, 6);
  std::size_t length = static_cast<std::size_t>(result.ptr - begin);
  // Text without a point, such as "inf" or "nan", is returned unchanged.
  if (std::string_view(begin, length).find('.') == std::string_view::npos) return length;
  while (length > 1 && begin[length - 1] == '0') --length;
  if (begin[length - 1] == '.') --length;
  return length;
}

std::string NumberText(double value) {
  NumberTextBuffer buffer;
  return std::string(buffer.data(), FormatNumber(value, buffer));
}

void WriteNumber(std::ostream& out, double value) {
  NumberTextBuffer buffer;
  out.write(buffer.data(), static_cast<std::streamsize>(FormatNumber(value, buffer)));
}

std::string IntegerText(std::int32_t value) {
  // Twelve bytes hold "-2147483648", the longest int32 text.
  char digits[12];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  return std::string(digits, result.ptr);
}

void WriteInteger(std::ostream& out, std::int32_t value) {
  out << std::dec << IntegerText(value);
}

std::string NameText(std::string_view bytes) {
  std::string text = "/";
  // Each byte takes at most three characters.
  text.reserve(1 + 3 * bytes.size());
  for (const char c : bytes) {
    const NameByte& escaped = kNameTable[static_cast<unsigned char>(c)];
    text.append(escaped.text, escaped.length);
  }
  return text;
}

void WriteName(std::ostream& out, std::string_view bytes) { out << NameText(bytes); }

std::string LiteralStringText(std::string_view bytes) {
  std::string text = "(";
  text.reserve(2 + bytes.size());
  for (const char c : bytes) AppendLiteralByte(text, static_cast<unsigned char>(c));
  text += ')';
  return text;
}

void WriteLiteralString(std::ostream& out, std::string_view bytes) {
  out << LiteralStringText(bytes) << std::dec;
}

void WriteXRefEntry(std::ostream& out, const XRefEntry& entry) {
  // An entry that is not in use must be free; any other status stops the program.
  if (entry.status != XRefEntry::IN_USE) COS_ASSERT(entry.status == XRefEntry::FREE);
  WritePadded(out, entry.offset, 10);
  out.put(' ');
  // Example: offset 17 and generation 0 give "0000000017 00000".
  WritePadded(out, static_cast<std::uint32_t>(entry.generation), 5);
  out << (entry.status == XRefEntry::IN_USE ? " n" : " f");
}

}  // namespace Cos
