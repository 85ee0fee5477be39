// The scalar tokens of PDF syntax: numbers, names and both kinds of strings.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <string>
#include <string_view>
#include <variant>

#include "pdfkiln/src/cos/parser.h"
#include "support/src/number_text.h"

namespace pdfkiln::cos {
namespace {

// Each token kind logs under its own target, so its trace and warning messages can be switched on
// apart from the others.
constexpr const char* kNumberTarget = "pdfkiln::cos::number";
constexpr const char* kNameTarget = "pdfkiln::cos::name";
constexpr const char* kStringTarget = "pdfkiln::cos::string";
// Any run of this many decimal digits fits a signed 64-bit integer.
constexpr std::size_t kDigitsThatFit = std::numeric_limits<std::int64_t>::digits10;
// The letters that a backslash turns into another byte in a literal string, and those
// bytes in the same order.
constexpr std::string_view kEscapeLetters = "nrtbf()\\";
constexpr std::string_view kEscapedBytes = "\n\r\t\b\f()\\";
// parse_literal_string looks up a position in kEscapeLetters and takes the byte at that same
// position here ('n' at 0 gives '\n'), so the two strings must stay the same length.
static_assert(kEscapeLetters.size() == kEscapedBytes.size());

// Gives the value 0 to 15 of a hex digit in either case, or nothing for any other byte; both #xx
// name escapes and hex strings use it.
std::optional<std::uint8_t> hex_value(std::uint8_t byte) {
  if (byte >= '0' && byte <= '9') return byte - '0';
  if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
  if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
  return std::nullopt;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Only `text` is folded to lower case, so `lower` must already be lower case; the lengths must
// match too, which keeps "inf" from matching "infinity".
bool equals_ignoring_case(std::string_view text, std::string_view lower) {
  return std::ranges::equal(text, lower, [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
}

// The decimal literal grammar: sign, digits with at most one point and at least one
// digit, optional exponent; or a sign and inf, infinity or nan.
struct LiteralShape {
  bool negative = false;
  std::string_view integer_digits;
  std::string_view fraction_digits;
  std::int64_t exponent = 0;  // saturated; only used to tell overflow from underflow
};

// Checks the whole text, sign included; it fails on "." or "e5" (no digit before the exponent), on
// "1e" (exponent without digits) and on anything left over such as "1.5x". "-12.5e3" gives
// negative, "12", "5" and exponent 3.
std::optional<LiteralShape> check_literal(std::string_view text) {
  LiteralShape shape;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) shape.negative = text[i++] == '-';
  const auto run_of_digits = [&] {
    const std::size_t start = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    return text.substr(start, i - start);
  };
  shape.integer_digits = run_of_digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    shape.fraction_digits = run_of_digits();
  }
  if (shape.integer_digits.empty() && shape.fraction_digits.empty()) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negative_exponent = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative_exponent = text[i++] == '-';
    const std::string_view digits = run_of_digits();
    if (digits.empty()) return std::nullopt;
    for (const char c : digits) {
      // Long exponent runs stop growing at 2^40, far beyond any decimal exponent a double can
      // reach, so only the sign still matters.
      shape.exponent = std::min<std::int64_t>(shape.exponent * 10 + (c - '0'), std::int64_t{1} << 40);
    }
    if (negative_exponent) shape.exponent = -shape.exponent;
  }
  if (i != text.size()) return std::nullopt;
  return shape;
}

// A literal beyond the range of a double is the infinity or the zero that it tends to.
double out_of_range_value(const LiteralShape& shape) {
  // `decimal_exponent` is the power of ten of the first nonzero digit. "12e400": digits "12",
  // first nonzero at 0, two integer digits, giving 400+2-0-1 = 401 and infinity. "0.00123e-400":
  // digits "000123", first nonzero at 3, giving -400+1-3-1 = -403 and zero. All zeros stay zero.
  const std::string digits = std::string(shape.integer_digits) + std::string(shape.fraction_digits);
  const std::size_t first_nonzero = digits.find_first_not_of('0');
  double magnitude = 0;
  if (first_nonzero != std::string::npos) {
    const std::int64_t decimal_exponent =
        shape.exponent + static_cast<std::int64_t>(shape.integer_digits.size()) -
        static_cast<std::int64_t>(first_nonzero) - 1;
    magnitude = decimal_exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return shape.negative ? -magnitude : magnitude;
}

// The value of a number token, or the reason it is none.
std::variant<double, const char*> read_decimal(std::string_view text) {
  if (text.empty()) return "cannot parse float from empty string";
  std::string_view unsigned_text = text;
  bool negative = false;
  if (unsigned_text.front() == '+' || unsigned_text.front() == '-') {
    negative = unsigned_text.front() == '-';
    unsigned_text.remove_prefix(1);
  }
  // Sign is stripped first, so "-Inf" gives negative infinity; these words are tested before the
  // grammar, which would reject letters.
  if (equals_ignoring_case(unsigned_text, "inf") || equals_ignoring_case(unsigned_text, "infinity")) {
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  if (equals_ignoring_case(unsigned_text, "nan")) return std::numeric_limits<double>::quiet_NaN();
  // The grammar is checked on the signed text, but from_chars is given the text without its sign,
  // as it rejects a leading '+'; the sign is put back at the end.
  const auto shape = check_literal(text);
  if (!shape) return "invalid float literal";
  double value = 0;
  const auto [end, error] = std::from_chars(unsigned_text.data(), unsigned_text.data() + unsigned_text.size(),
                                            value, std::chars_format::general);
  // An overflow or underflow still yields a value rather than a failure.
  if (error == std::errc::result_out_of_range) return out_of_range_value(*shape);
  if (error != std::errc() || end != unsigned_text.data() + unsigned_text.size()) return "invalid float literal";
  return negative ? -value : value;
}

// True for bytes 0x01-0x08, 0x0B, 0x0E-0x1F and 0x7F and above; such a byte is still kept in the
// name, with only a warning.
bool name_must_escape(std::uint8_t byte) {
  return (byte >= 0x01 && byte <= 0x08) || byte == 0x0B || (byte >= 0x0E && byte <= 0x1F) || byte >= 0x7F;
}

}  // namespace

// Takes every regular byte as the token's text, then tries three readings in turn: a short digit
// run built as it was read, integer text, then a decimal literal. A text that is none of these
// gives 0.0 with `valid` false and a warning.
ParsedNumber parse_number(ParseState& state) {
  state.restart_token();
  std::string text;
  bool all_digits = true;
  // The value of a run of digits, taken as it is read: most numbers of a file are such
  // runs, short enough to fit, and need not be read again from the text.
  std::uint64_t digits_value = 0;
  while (state.peek() && is_pdf_regular(*state.peek())) {
    const std::uint8_t byte = *state.peek();
    all_digits = all_digits && is_digit(static_cast<char>(byte));
    // Wrapping past 19 digits does no harm: the value is used only when the text has at most
    // kDigitsThatFit (18) bytes.
    if (all_digits) digits_value = digits_value * 10 + (byte - '0');  // wraps only beyond kDigitsThatFit
    text += static_cast<char>(byte);
    state.read_next();
  }
  // False at the end of input, so a number that ends the data is never digits_only and cannot take
  // part in an "n g R" reference.
  const bool ended_by_delimiter = state.peek().has_value();
  // A signed run such as "-5" fails all_digits and goes to the integer-text reading below.
  if (all_digits && !text.empty() && text.size() <= kDigitsThatFit) {
    const Number integer = Number::integer(static_cast<std::int64_t>(digits_value));
    state.trace(kNumberTarget, [&] { return "Parsed " + integer.text(); });
    return ParsedNumber{integer, ended_by_delimiter};
  }
  if (auto integer = Number::from_integer_text(text)) {
    state.trace(kNumberTarget, [&] { return "Parsed " + integer->text(); });
    // digits_only still needs all_digits, so a signed integer is never counted toward a reference.
    return ParsedNumber{std::move(*integer), all_digits && ended_by_delimiter};
  }
  const auto value = read_decimal(text);
  if (const auto* reason = std::get_if<const char*>(&value)) {
    state.warn(kNumberTarget, std::string("Failed to parse number. ") + *reason);
    return ParsedNumber{0.0, false, false};
  }
  const double number = std::get<double>(value);
  state.trace(kNumberTarget, [&] { return "Parsed " + support::shortest_decimal(number); });
  return ParsedNumber{number, all_digits && ended_by_delimiter};
}

Name parse_name(ParseState& state) {
  state.restart_token();
  state.read_next();
  Name name;
  // The '/' was read just before the loop; the name ends, without consuming it, at white space, a
  // delimiter or the end of input.
  while (const auto lookahead = state.peek()) {
    const std::uint8_t byte = *lookahead;
    if (byte == '#') {
      state.read_next();
      const auto high = state.peek() ? hex_value(*state.peek()) : std::nullopt;
      // '#' followed by no hex digit keeps the '#' itself, and the next loop pass reads the
      // following byte as an ordinary name byte.
      if (!high) {
        name.push('#');
        state.warn(kNameTarget, "Expected a hex digit following #.");
        continue;
      }
      state.read_next();
      const auto low = state.peek() ? hex_value(*state.peek()) : std::nullopt;
      if (!low) {
        // With only one hex digit, its value alone becomes the byte: "#2" before a space adds
        // 0x02.
        name.push(*high);
        state.warn(kNameTarget, "Expected 2 hex digits following #.");
        continue;
      }
      state.read_next();
      name.push(static_cast<std::uint8_t>(*high << 4 | *low));
    } else if (is_pdf_whitespace(byte) || is_pdf_delimiter(byte)) {
      break;
    } else {
      name.push(byte);
      state.read_next();
      if (name_must_escape(byte)) state.warn(kNameTarget, "Character should have been escaped with a #.");
    }
  }
  state.trace(kNameTarget, [&] { return "Parsed " + name.text(); });
  return name;
}

Bytes parse_literal_string(ParseState& state) {
  state.restart_token();
  state.read_next();
  Bytes bytes;
  // Counts unescaped parentheses; balanced inner pairs are kept as bytes, and only the ')' at
  // depth 1 ends the string and is dropped.
  int depth = 1;
  while (true) {
    const auto lookahead = state.peek();
    if (!lookahead) {
      state.warn(kStringTarget, "(string) ended without final )");
      break;
    }
    const std::uint8_t byte = *lookahead;
    if (byte == '(') {
      ++depth;
    } else if (byte == ')') {
      if (depth == 1) {
        state.read_next();
        break;
      }
      --depth;
    } else if (byte == '\\') {
      state.read_next();
      const auto escaped = state.peek();
      if (!escaped) {
        state.warn(kStringTarget, "Bad slash escape in string.");
        // A backslash at the end of input: the next pass finds no byte and adds the
        // unterminated-string warning as well.
        continue;
      }
      const std::uint8_t c = *escaped;
      // One to three octal digits, keeping the low byte: "\053" gives '+', and "\777" (511) gives
      // 0xFF; a fourth digit is read as an ordinary byte.
      if (c >= '0' && c <= '7') {
        unsigned value = 0;
        for (int digits = 0; digits < 3 && state.peek() && *state.peek() >= '0' && *state.peek() <= '7'; ++digits) {
          value = value * 8 + (*state.peek() - '0');
          state.read_next();
        }
        bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
        continue;
      }
      state.read_next();
      // "\\\r\n" counts as one escaped line break, so both bytes are consumed and nothing is
      // added.
      if (c == '\r' && state.at('\n')) state.read_next();
      if (c == '\r' || c == '\n') continue;  // a line break escaped away
      if (const std::size_t letter = kEscapeLetters.find(static_cast<char>(c)); letter != std::string_view::npos) {
        bytes.push_back(static_cast<std::uint8_t>(kEscapedBytes[letter]));
      } else {
        state.warn(kStringTarget, "Bad slash escape in string.");
        // An unknown escape drops the backslash and keeps the byte: "\q" gives 'q'.
        bytes.push_back(c);
      }
      continue;
    }
    bytes.push_back(byte);
    state.read_next();
  }
  state.trace(kStringTarget, [&] { return "Parsed " + Object::parens_string(bytes).text(); });
  return bytes;
}

// The caller has already read the '<'. White space is skipped, bad bytes are dropped with one
// warning at the end, and input that ends before '>' just returns what was read.
Bytes parse_hex_string(ParseState& state) {
  state.restart_token();
  Bytes bytes;
  bool bad_byte = false;
  bool odd = false;
  std::uint8_t high = 0;
  while (const auto lookahead = state.peek()) {
    const std::uint8_t byte = *lookahead;
    state.read_next();
    if (byte == '>') break;
    if (is_pdf_whitespace(byte)) continue;
    const auto nibble = hex_value(byte);
    if (!nibble) {
      bad_byte = true;
    } else if (odd) {
      bytes.push_back(static_cast<std::uint8_t>(high << 4 | *nibble));
      odd = false;
    } else {
      high = *nibble;
      odd = true;
    }
  }
  // An odd count of digits pads the last with a zero nibble: "ABC" gives 0xAB, 0xC0.
  if (odd) bytes.push_back(static_cast<std::uint8_t>(high << 4));
  if (bad_byte) state.warn(kStringTarget, "Found bad characters in hex string.");
  state.trace(kStringTarget, [&] { return "Parsed " + Object::hex_string(bytes).text(); });
  return bytes;
}

}  // namespace pdfkiln::cos
