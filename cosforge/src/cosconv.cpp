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
  if (byte >= 0x20 && byte <= 0x7E) {
    text += static_cast<char>(byte);
    return;
  }
  const char octal[] = {'\\', static_cast<char>('0' + (byte >> 6)),
                        static_cast<char>('0' + ((byte >> 3) & 7)), static_cast<char>('0' + (byte & 7))};
  text.append(octal, sizeof octal);
}

// Writes `value` in decimal, widened with leading zeros to `width` digits.
void WritePadded(std::ostream& out, std::uint64_t value, std::size_t width) {
  char digits[20];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  const std::size_t length = static_cast<std::size_t>(result.ptr - digits);
  for (std::size_t i = length; i < width; ++i) out.put('0');
  out.write(digits, static_cast<std::streamsize>(length));
}

bool IsCBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsOctalDigit(char c) { return c >= '0' && c <= '7'; }

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The power of ten of a decimal text's leading digit, exponent included; saturates.
long long DecimalMagnitude(std::string_view number) {
  const std::size_t e = number.find_first_of("eE");
  long long exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view digits = number.substr(e + 1);
    const bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), exponent);
    if (result.ec == std::errc::result_out_of_range) exponent = std::numeric_limits<int>::max();
    if (negative) exponent = -exponent;
  }
  const std::string_view mantissa = number.substr(0, e);
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const std::size_t first = std::min(mantissa.find_first_of("123456789"), mantissa.size());
  const long long lead = first < point ? static_cast<long long>(point - first)
                                       : -static_cast<long long>(first - point);
  return lead + exponent;
}

}  // namespace

std::size_t FormatNumber(double value, NumberTextBuffer& buffer) {
  char* const begin = buffer.data();
  const auto result =
      std::to_chars(begin, begin + buffer.size(), value, std::chars_format::fixed, 6);
  std::size_t length = static_cast<std::size_t>(result.ptr - begin);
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
  char digits[12];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  return std::string(digits, result.ptr);
}

void WriteInteger(std::ostream& out, std::int32_t value) {
  out << std::dec << IntegerText(value);
}

std::string NameText(std::string_view bytes) {
  std::string text = "/";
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
  if (entry.status != XRefEntry::IN_USE) COS_ASSERT(entry.status == XRefEntry::FREE);
  WritePadded(out, entry.offset, 10);
  out.put(' ');
  WritePadded(out, static_cast<std::uint32_t>(entry.generation), 5);
  out << (entry.status == XRefEntry::IN_USE ? " n" : " f");
}

double NumberFromText(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsCBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // from_chars reads a "-" of its own, which atof would not take after a sign.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) return 0;
  const char* const first = text.data() + i;
  double value = 0;
  const auto result =
      std::from_chars(first, text.data() + text.size(), value, std::chars_format::general);
  if (result.ec == std::errc::invalid_argument) return 0;
  if (result.ec == std::errc::result_out_of_range)
    value = DecimalMagnitude(std::string_view(first, static_cast<std::size_t>(result.ptr - first))) > 0
                ? HUGE_VAL
                : 0.0;
  return negative ? -value : value;
}

std::string NameFromText(std::string_view token) {
  std::string bytes;
  for (std::size_t i = 1; i < token.size(); ++i) {
    // A "#" without two hex digits after it stays itself.
    const bool has_two_after = token[i] == '#' && i + 2 < token.size();
    const int high = has_two_after ? HexDigitValue(token[i + 1]) : -1;
    const int low = has_two_after ? HexDigitValue(token[i + 2]) : -1;
    if (high >= 0 && low >= 0) {
      bytes += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      bytes += token[i];
    }
  }
  return bytes;
}

std::string StringFromText(std::string_view token) {
  const std::string_view body = token.size() >= 2 ? token.substr(1, token.size() - 2) : std::string_view();
  std::string bytes;
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] != '\\') {
      bytes += body[i];
      continue;
    }
    if (++i == body.size()) break;  // a lone backslash at the end stands for nothing
    const char escaped = body[i];
    switch (escaped) {
      case '\r':
        if (i + 1 < body.size() && body[i + 1] == '\n') ++i;
        break;
      case '\n': break;
      case 'n': bytes += '\n'; break;
      case 'r': bytes += '\r'; break;
      case 't': bytes += '\t'; break;
      case 'b': bytes += '\b'; break;
      case 'f': bytes += '\f'; break;
      default:
        if (IsOctalDigit(escaped)) {
          unsigned value = 0;
          std::size_t digits = 0;
          while (digits < 3 && i < body.size() && IsOctalDigit(body[i])) {
            value = value * 8 + static_cast<unsigned>(body[i] - '0');
            ++i;
            ++digits;
          }
          --i;
          bytes += static_cast<char>(value & 0xFF);  // a fourth octal bit overflows, as in readers
        } else {
          bytes += escaped;
        }
    }
  }
  return bytes;
}

}  // namespace Cos
