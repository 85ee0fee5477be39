/*
 * Builds COS objects from the token readers. read_object chooses a reader by the lookahead byte;
 * arrays and dictionaries recurse into parse_object_sequence between enter_nesting and
 * leave_nesting, and the sequence folds two digits-only numbers and an "R" into a reference.
 * parse_indirect_object and parse_trailer read the framing around those objects, and read_header
 * finds the version marker. Each reader leaves the lookahead on the first byte it did not use,
 * which its caller then checks for a closing ']', '>>' or keyword.
 */
#include "pdfkiln/src/cos/parser.h"

#include <algorithm>
#include <array>
#include <string>

#include "support/src/io_error.h"
#include "support/src/log.h"

namespace pdfkiln::cos {
namespace {

constexpr const char* kCosTarget = "pdfkiln::cos";
constexpr const char* kArrayTarget = "pdfkiln::cos::array";
constexpr const char* kDictionaryTarget = "pdfkiln::cos::dictionary";
constexpr std::size_t kUsualSequenceLength = 16;

IoError invalid_token_input() { return IoError::of_kind(support::IoKind::InvalidInput); }

// A reference built from two numbers of a sequence.
Object make_reference(const Object& number, const Object& generation) {
  // Callers pass only digits-only numbers here, so the fallback of 0 is not reached from
  // parse_object_sequence.
  return IndirectId{number.number() ? number.number()->saturating_u64() : 0,
                    generation.number() ? generation.number()->saturating_u32() : 0};
}

}  // namespace

// Compares keyword and input position by position and reads on through regular bytes whether they
// match or not; "nul1" matches 3 of 4 letters and warns, while "objx" matches all and warns for
// the extra "x", which is consumed with the rest.
void expect_keyword(std::string_view keyword, std::string_view message, ParseState& state) {
  state.restart_token();
  std::size_t matches = 0;
  for (const char expected : keyword) {
    const auto lookahead = state.peek();
    if (!lookahead) break;
    if (*lookahead == static_cast<std::uint8_t>(expected)) ++matches;
    // A non-regular byte ends the word without being consumed, so a following delimiter stays for
    // the caller.
    if (!is_pdf_regular(*lookahead)) break;
    state.read_next();
  }
  bool extra = false;
  while (state.peek() && is_pdf_regular(*state.peek())) {
    extra = true;
    state.read_next();
  }
  if (matches < keyword.size() || extra) state.warn(kCosTarget, "Expected " + std::string(message) + ".");
  state.trace(kCosTarget, [&] { return "Parsed " + std::string(message); });
}

Array parse_array(ParseState& state) {
  state.trace(kArrayTarget, [] { return std::string("Parsed ["); });
  state.read_next();
  Array array;
  // enter_nesting and leave_nesting are only called as a pair; when entry is refused, the content
  // is left unread and the array stays empty.
  if (state.enter_nesting()) {
    array = Array(parse_object_sequence(state));
    state.leave_nesting();
  }
  if (state.at(']')) {
    state.trace(kArrayTarget, [] { return std::string("Parsed ]"); });
    state.read_next();
  } else {
    state.warn(kArrayTarget, "Array unexpectedly ended.");
  }
  return array;
}

Dictionary parse_dictionary(ParseState& state) {
  state.trace(kDictionaryTarget, [] { return std::string("Parsed <<"); });
  state.read_next();
  std::vector<Object> sequence;
  if (state.enter_nesting()) {
    sequence = parse_object_sequence(state);
    state.leave_nesting();
  }
  Dictionary dictionary;
  // Keys and values alternate, so at most half the sequence becomes entries.
  dictionary.reserve(sequence.size() / 2);
  // Keys that are no names are told in one warning, the first of them by its text: a
  // compressed object stream can hold millions in a dictionary of a few kilobytes.
  const Object* first_not_name = nullptr;
  std::size_t not_names = 0;
  for (std::size_t i = 0; i < sequence.size(); ++i) {
    Name* key = sequence[i].as_name();
    if (!key) {
      // A non-name is skipped on its own, so the next object is tried as a key: "/A 1 2 /B 3"
      // gives A=1 and B=3, and counts 2 as a bad key.
      if (not_names++ == 0) first_not_name = &sequence[i];
    } else if (i + 1 == sequence.size()) {
      state.warn(kDictionaryTarget, "Dictionary key has no value: " + key->text());
    } else {
      dictionary.insert(std::move(*key), std::move(sequence[i + 1]));
      ++i;
    }
  }
  if (not_names > 0) {
    std::string told = "Dictionary key is not a name: " + first_not_name->text();
    if (not_names > 1) told += " (and " + std::to_string(not_names - 1) + " more keys that are not names)";
    state.warn(kDictionaryTarget, told);
  }
  bool closed = false;
  // Both '>' are needed; a lone '>' is consumed and then warns.
  if (state.at('>')) {
    state.read_next();
    if (state.at('>')) {
      state.read_next();
      closed = true;
    }
  }
  if (closed) {
    state.trace(kDictionaryTarget, [] { return std::string("Parsed >>"); });
  } else {
    state.warn(kDictionaryTarget, "Dictionary unexpectedly ended.");
  }
  return dictionary;
}

namespace {

// Reads the object at the lookahead and hands its value to take(value, digits_only), so
// that a caller can build it where it is kept; false, without consuming, when the
// lookahead cannot start an object.
template <class Take>
bool read_object(ParseState& state, Take&& take) {
  // Bytes such as ']', '>', 'R' or 'e' of endobj have no case and end a sequence; only a number
  // can report digits_only true.
  const auto lookahead = state.peek();
  if (!lookahead) return false;
  switch (*lookahead) {
    case '(':
      take(Object::parens_string(parse_literal_string(state)), false);
      return true;
    case '+':
    case '-':
    case '.':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9': {
      ParsedNumber number = parse_number(state);
      take(std::move(number.value), number.digits_only);
      return true;
    }
    case '/':
      take(parse_name(state), false);
      return true;
    case '<':
      // The first '<' is read here so that the next byte tells "<<" from a hex string; the two
      // readers start after it.
      state.read_next();
      if (state.at('<')) {
        take(parse_dictionary(state), false);
      } else {
        take(Object::hex_string(parse_hex_string(state)), false);
      }
      return true;
    case '[':
      take(parse_array(state), false);
      return true;
    case 'f':
      expect_keyword("false", "false", state);
      take(Object::boolean(false), false);
      return true;
    case 'n':
      expect_keyword("null", "null", state);
      take(Object(), false);
      return true;
    case 't':
      expect_keyword("true", "true", state);
      take(Object::boolean(true), false);
      return true;
    default:
      return false;
  }
}

}  // namespace

// `integers_in_a_row` counts the trailing digits-only numbers, of which an "R" can fold the last
// two.
std::vector<Object> parse_object_sequence(ParseState& state, std::size_t wanted) {
  std::vector<Object> objects;
  // Most arrays and dictionaries hold this few; growing one by one from none would take a
  // block at each doubling.
  objects.reserve(kUsualSequenceLength);
  std::size_t integers_in_a_row = 0;
  while (true) {
    // An "R" folds the last two integers into one reference: the first `wanted` objects
    // are settled once no fold can reach back to them.
    if (objects.size() - std::min<std::size_t>(integers_in_a_row, 2) >= wanted) return objects;
    state.skip_whitespace_and_comments();
    // Checked before read_object, which has no case for 'R'.
    if (state.at('R')) {
      expect_keyword("R", "R", state);
      // A stray "R" is dropped but the count is kept: in "5 R 7 R" the second R folds 5 and 7 into
      // the reference "5 7 R".
      if (integers_in_a_row < 2) {
        state.warn(kArrayTarget, "Expected 2 integers to precede R");
        continue;
      }
      Object reference = make_reference(objects[objects.size() - 2], objects.back());
      objects.resize(objects.size() - 2);
      if (support::log_enabled(support::LogLevel::Trace))
        support::log_trace(kArrayTarget, "constructed indirect reference {}", reference.text());
      objects.push_back(std::move(reference));
      integers_in_a_row = 0;
      continue;
    }
    const bool read = read_object(state, [&](auto&& value, bool digits_only) {
      objects.emplace_back(std::forward<decltype(value)>(value));
      // Any other object resets the count, so "1 /A 0 R" folds nothing.
      integers_in_a_row = digits_only ? integers_in_a_row + 1 : 0;
    });
    // The byte that starts no object is left unread for the caller.
    if (!read) return objects;
  }
}

std::optional<ParsedObject> parse_object(ParseState& state) {
  std::optional<ParsedObject> parsed;
  // A single object only; "1 0 R" gives just the number 1.
  read_object(state, [&](auto&& value, bool digits_only) {
    parsed.emplace(ParsedObject{Object(std::forward<decltype(value)>(value)), digits_only});
  });
  return parsed;
}

namespace {

// One number of an "N G obj" header, after any white space; a damaged header is read
// on with 0 and a warning, as readers of damaged files expect.
Number header_number(ParseState& state, const char* missing) {
  // parse_number has already consumed a bad number's text, so the header goes on after it with 0.
  state.skip_whitespace_and_comments();
  const ParsedNumber number = parse_number(state);
  if (number.digits_only) return number.value;
  state.warn(kCosTarget, missing);
  return Number::integer(std::int64_t{0});
}

}  // namespace

IoResult<IndirectObject> parse_indirect_object(ParseState& state) {
  state.restart_token();
  IndirectId id;
  id.object = header_number(state, "Expected an object number").saturating_u64();
  id.generation = header_number(state, "Expected a generation number").saturating_u32();
  state.skip_whitespace_and_comments();
  expect_keyword("obj", "obj", state);

  // The whole sequence up to "endobj" is read; in "1 0 obj 5 6 endobj" the last object, 6, is kept
  // with a warning.
  std::vector<Object> objects = parse_object_sequence(state);
  if (objects.empty()) {
    state.warn(kCosTarget, "Expected an object");
    return invalid_token_input();
  }
  if (objects.size() > 1) state.warn(kCosTarget, "Expected one object, found " + std::to_string(objects.size()));
  Object object = std::move(objects.back());

  state.skip_whitespace_and_comments();
  if (state.at('s')) {
    expect_keyword("stream", "stream", state);
    // Reading a '\r' leaves the lookahead on the '\n' for both CRLF and LF line ends.
    if (state.at('\r')) state.read_next();
    if (Dictionary* dictionary = object.as_dictionary()) {
      // The data starts after the line end that follows the keyword.
      return IndirectObject{id, Stream{std::move(*dictionary), FileSource{state.position() + 1}}};
    }
    // The stream data is not passed over; expect_keyword then warns if the word that follows is
    // not "endobj".
    state.warn(kCosTarget, "stream keyword followed object that wasn't a dictionary");
  }
  state.skip_whitespace_and_comments();
  expect_keyword("endobj", "endobj", state);
  return IndirectObject{id, std::move(object)};
}

IoResult<Dictionary> parse_trailer(ParseState& state) {
  state.skip_whitespace_and_comments();
  state.restart_token();
  expect_keyword("trailer", "trailer", state);
  state.skip_whitespace_and_comments();
  if (state.at('<')) {
    state.read_next();
    // A lone '<' has already been consumed when this fails.
    if (state.at('<')) return parse_dictionary(state);
  }
  state.warn(kCosTarget, "Expected trailer dictionary");
  return invalid_token_input();
}

namespace {

// A run of decimal digits as a version number; values beyond a byte are clamped.
std::uint8_t version_number(std::span<const std::uint8_t> digits) {
  unsigned value = 0;
  // Clamps at each step so long runs cannot overflow: "300" becomes 30, then 255.
  for (const std::uint8_t digit : digits) value = std::min(value * 10 + (digit - '0'), 255u);
  return static_cast<std::uint8_t>(value);
}

}  // namespace

std::optional<PdfHeader> read_header(Reader& reader) {
  std::array<std::uint8_t, 4096> block{};
  // The marker may be anywhere in the first read; `offset` counts from the start of that read,
  // which may return fewer than 4096 bytes.
  const auto read = reader.read(block);
  if (!read.ok()) return std::nullopt;
  const std::span<const std::uint8_t> bytes(block.data(), read.value());
  static constexpr std::string_view kMarker = "%PDF-";
  const auto found = std::search(bytes.begin(), bytes.end(), kMarker.begin(), kMarker.end());
  if (found == bytes.end()) return std::nullopt;

  PdfHeader header;
  header.offset = static_cast<std::uint64_t>(found - bytes.begin());
  auto cursor = found + static_cast<std::ptrdiff_t>(kMarker.size());
  const auto digit_run = [&] {
    const auto start = cursor;
    while (cursor != bytes.end() && *cursor >= '0' && *cursor <= '9') ++cursor;
    return std::span<const std::uint8_t>(start, cursor);
  };
  const auto major = digit_run();
  if (cursor != bytes.end() && *cursor == '.') ++cursor;
  const auto minor = digit_run();
  // Missing digits fall back to 1.0; "%PDF-1.7" gives 1 and 7.
  header.major = major.empty() ? 1 : version_number(major);
  header.minor = minor.empty() ? 0 : version_number(minor);
  // Anything above 2.0 warns, so "%PDF-2.0" is quiet and "%PDF-2.1" is not.
  if (header.major > 2 || (header.major == 2 && header.minor != 0)) {
    support::log_warn(kCosTarget, "This software was not designed to work with PDF version {}.{}.",
                      unsigned{header.major}, unsigned{header.minor});
  }
  return header;
}

}  // namespace pdfkiln::cos
