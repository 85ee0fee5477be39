/*
 * Tests the lenient parser of the object syntax. It covers object sequences, numbers, indirect
 * objects, where stream data starts, trailers, headers, and limits on nesting, token text and
 * warning counts. Most rows give an input, the objects expected and the exact warnings logged.
 * Each warning starts with the name given to ParseState, a colon and a position, followed by the
 * text around that position. Faulty input usually yields a best-effort value plus a warning, while
 * indirect objects and trailers can also fail with InvalidInput.
 */
#include "pdfkiln/src/cos/parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdfkiln/src/limits.h"
#include "pdfkiln/tests/log_levels.h"
#include "support/src/log.h"

namespace pdfkiln::cos {
namespace {

using support::LogCapture;
using support::LogLevel;

// Views the string's bytes without copying them; the string must outlive the reader.
std::span<const std::uint8_t> input_span(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// parens_string and hex_string build the two kinds of string object from the same bytes, so rows
// can say which syntax produced a value.
Object bytes_string(std::string_view text) { return Object::parens_string(Bytes(text.begin(), text.end())); }
Object hex(std::string_view text) { return Object::hex_string(Bytes(text.begin(), text.end())); }

class ParserTest : public ::testing::Test {
 protected:
  // Every test starts with all log levels enabled, so captures see warnings whatever an earlier
  // test set.
  void SetUp() override { pdfkiln::testing::log_every_level(); }
};

struct SequenceCase {
  std::string input;
  std::vector<Object> objects;
  std::vector<std::string> warnings;
};

TEST_F(ParserTest, SequencesReadLenientlyWithExactWarnings) {
  // "1 R 2 R" drops the first R and forms 1 2 R from the tokens around the second; "1.0 0 R" keeps
  // the numbers because 1.0 is no integer; octal \777 keeps only the low byte (0xFF); \0053 reads
  // three digits, then a plain 3; "<ABC>" pads the odd digit with 0; repeated keys keep the last
  // value without warning; a stray ] is ignored; 1e999 becomes infinity and 1e-999 becomes 0.
  const std::vector<SequenceCase> cases = {
      {"1 0 R 2 0 R", {IndirectId{1, 0}, IndirectId{2, 0}}, {}},
      {"1.0 0 R", {1, 0}, {":6 R: Expected 2 integers to precede R"}},
      {"5 1 0 R", {5, IndirectId{1, 0}}, {}},
      {"R", {}, {":0 R: Expected 2 integers to precede R"}},
      {"1 R 2 R", {IndirectId{1, 2}}, {":3 R : Expected 2 integers to precede R"}},
      {"/A#20B ", {Name("A B")}, {}},
      {"/A#2 ", {Name("A\x02")}, {":4 /A#2 : Expected 2 hex digits following #."}},
      {"/A#G", {Name("A#G")}, {":3 /A#G: Expected a hex digit following #."}},
      {"/A\xE9 ", {Name("A\xE9")}, {":3 /A\xC3\xA9 : Character should have been escaped with a #."}},
      {"/A%comment\n/B", {Name("A"), Name("B")}, {}},
      {"1 % comment\n2", {1, 2}, {}},
      {"(a(b)c)", {bytes_string("a(b)c")}, {}},
      {"(\\))", {bytes_string(")")}, {}},
      {"(\\n\\r\\t\\b\\f\\(\\\\)", {bytes_string("\n\r\t\b\f(\\")}, {}},
      {"(\\101)", {bytes_string("A")}, {}},
      {"(\\777)(\\0053)", {bytes_string("\xFF"), bytes_string("\x05" "3")}, {}},
      {"(\\q)", {bytes_string("q")}, {":3 (\\\\q): Bad slash escape in string."}},
      {"(a\\\nb)", {bytes_string("ab")}, {}},
      {"(a\\\r\nb\rc)", {bytes_string("ab\rc")}, {}},
      {"(abc", {bytes_string("abc")}, {":3 (abc: (string) ended without final )"}},
      {"<48 65 6C6c6F>", {hex("Hello")}, {}},
      {"<ABC>", {hex("\xAB\xC0")}, {}},
      {"<4x1>", {hex("A")}, {":4 4x1>: Found bad characters in hex string."}},
      {"<48 65", {hex("He")}, {}},
      {"<< /A 1 /B >>", {Dictionary{{"A", 1}}}, {":11 /B : Dictionary key has no value: /B"}},
      {"<< 1 /A 2 >>", {Dictionary{{"A", 2}}}, {":10 2 : Dictionary key is not a name: 1"}},
      {"<< (x) 2 /A 3 [4] >>", {Dictionary{{"A", 3}}},
       {":18 4] : Dictionary key is not a name: (x) (and 2 more keys that are not names)"}},
      {"<< /A 1 /A 2 >>", {Dictionary{{"A", 2}}}, {}},
      {"<< /A 1 >", {Dictionary{{"A", 1}}}, {":8 1 : Dictionary unexpectedly ended."}},
      {"[1 [2] 3", {Array{1, Array{2}, 3}}, {":7 3: Array unexpectedly ended."}},
      {"nul", {Object()}, {":2 nul: Expected null."}},
      {"truex", {Object::boolean(true)}, {":4 truex: Expected true."}},
      {"false", {Object::boolean(false)}, {}},
      {"12abc 3", {0, 3}, {":5 12abc : Failed to parse number. invalid float literal"}},
      {"1e999 -1e999 1e-999", {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), 0}, {}},
      {"1 2 ]", {1, 2}, {}},
  };
  for (const SequenceCase& row : cases) {
    SCOPED_TRACE(row.input);
    LogCapture capture;
    SliceReader reader(input_span(row.input));
    ParseState state(reader, "");
    const std::vector<Object> objects = parse_object_sequence(state);
    // Comparing as Arrays lets the objects be compared as one value.
    EXPECT_EQ(Array(objects), Array(row.objects));
    EXPECT_EQ(capture.texts(LogLevel::Warn), row.warnings);
  }
}

// However many keys of a dictionary are no names, one warning tells of them: a few
// kilobytes of a compressed object stream can hold millions.
TEST_F(ParserTest, KeysThatAreNoNamesAreToldInOneWarning) {
  std::string input = "<< /A 1";
  for (int i = 0; i < 100000; ++i) input += " 0";
  input += " >>";
  LogCapture capture;
  SliceReader reader(input_span(input));
  ParseState state(reader, "");
  const std::vector<Object> objects = parse_object_sequence(state);
  EXPECT_EQ(Array(objects), Array(std::vector<Object>{Dictionary{{"A", 1}}}));
  EXPECT_EQ(capture.texts(LogLevel::Warn),
            std::vector<std::string>{":200008 0 : Dictionary key is not a name: 0 (and 99999 more keys that are not names)"});
}

struct NumberCase {
  std::string input;
  Number value;
  bool digits_only;
  std::vector<std::string> warnings;
};

// digits_only is set only for a run of digits ended by a delimiter ("12 " or "12/"): "12" at end
// of input, a sign, a point or an exponent all clear it, and a failed parse gives 0.
TEST_F(ParserTest, NumbersCarryTheDigitsOnlyFlag) {
  const std::vector<NumberCase> cases = {
      {"12 ", 12, true, {}},
      {"12/", 12, true, {}},
      {"12", 12, false, {}},
      {"+5 ", 5, false, {}},
      {"-.5 ", -0.5, false, {}},
      {"5. ", 5, false, {}},
      {"1e3 ", 1000, false, {}},
      // Integers are kept exact, those beyond 64 bits too.
      {"000000000000042 ", 42, true, {}},
      {"999999999999999 ", 999999999999999, true, {}},
      // Up to 18 digits are read as they come; longer runs from their text.
      {"999999999999999999 ", Number::integer(std::int64_t{999999999999999999}), true, {}},
      {"1000000000000000000 ", Number::integer(std::int64_t{1000000000000000000}), true, {}},
      {"0000000000000000042 ", 42, true, {}},
      {"9007199254740993 ", Number::integer(std::int64_t{9007199254740993}), true, {}},
      {"12345678901234567890 ", Number::integer(std::uint64_t{12345678901234567890ull}), true, {}},
      {"-INF ", -std::numeric_limits<double>::infinity(), false, {}},
      {"12abc ", 0, false, {":5 12abc : Failed to parse number. invalid float literal"}},
      {"1e ", 0, false, {":2 1e : Failed to parse number. invalid float literal"}},
      {"+. ", 0, false, {":2 +. : Failed to parse number. invalid float literal"}},
      {" ", 0, false, {":0  : Failed to parse number. cannot parse float from empty string"}},
  };
  for (const NumberCase& row : cases) {
    SCOPED_TRACE(row.input);
    LogCapture capture;
    SliceReader reader(input_span(row.input));
    ParseState state(reader, "");
    const ParsedNumber number = parse_number(state);
    EXPECT_EQ(number.value, row.value);
    EXPECT_EQ(number.digits_only, row.digits_only);
    EXPECT_EQ(capture.texts(LogLevel::Warn), row.warnings);
  }
}

struct IndirectCase {
  std::string input;
  bool ok;
  IndirectId id;
  Object object;
  std::vector<std::string> warnings;
};

TEST_F(ParserTest, IndirectObjects) {
  // A body of two objects keeps the last; an empty body fails; a number that is no integer becomes
  // object 0 0; stream after a non-dictionary and a misspelt endobj only warn.
  const std::vector<IndirectCase> cases = {
      {"12 0 obj << /Type /Page >> endobj", true, {12, 0}, Dictionary{{"Type", "Page"}}, {}},
      {"12 0 obj 1 2 endobj", true, {12, 0}, 2, {"f.pdf:13 2 : Expected one object, found 2"}},
      {"12 0 obj endobj", false, {}, Object(), {"f.pdf:9 obj : Expected an object"}},
      {"1.5 0 obj 5 endobj", true, {0, 0}, 5, {"f.pdf:3 1.5 : Expected an object number"}},
      {"7 0 obj [1] stream\nendobj", true, {7, 0}, Array{1},
       {"f.pdf:18 stream\\n: stream keyword followed object that wasn't a dictionary"}},
      {"7 0 obj 3 endobbj", true, {7, 0}, 3, {"f.pdf:16 endobbj: Expected endobj."}},
  };
  for (const IndirectCase& row : cases) {
    SCOPED_TRACE(row.input);
    LogCapture capture;
    SliceReader reader(input_span(row.input));
    ParseState state(reader, "f.pdf");
    const auto parsed = parse_indirect_object(state);
    ASSERT_EQ(parsed.ok(), row.ok);
    if (row.ok) {
      EXPECT_EQ(parsed.value().id, row.id);
      EXPECT_EQ(parsed.value().object, row.object);
    } else {
      EXPECT_EQ(parsed.error().kind, support::IoKind::InvalidInput);
    }
    EXPECT_EQ(capture.texts(LogLevel::Warn), row.warnings);
  }
}

TEST_F(ParserTest, StreamDataStartsAfterTheLineEnd) {
  for (const std::string eol : {"\r\n", "\n"}) {
    const std::string head = "3 0 obj << /Length 4 >> stream";
    const std::string input = head + eol + "DATA\nendstream\nendobj";
    SliceReader reader(input_span(input));
    ParseState state(reader, "");
    const auto parsed = parse_indirect_object(state);
    ASSERT_TRUE(parsed.ok());
    const Stream* stream = parsed.value().object.as_stream();
    ASSERT_NE(stream, nullptr);
    // The data offset is the header length plus the line end, 2 for CRLF and 1 for LF.
    EXPECT_EQ(std::get<FileSource>(stream->source).offset, head.size() + eol.size());
    EXPECT_EQ(stream->dictionary, (Dictionary{{"Length", 4}}));
  }
}

// The reader is moved past "junk " before parsing starts there.
TEST_F(ParserTest, PositionsCountFromTheReadersOffset) {
  const std::string input = "junk 3 0 obj << >> stream\nX";
  SliceReader reader(input_span(input));
  ASSERT_TRUE(reader.seek(5).ok());
  ParseState state = ParseState::at_current_position(reader, "");
  const auto parsed = parse_indirect_object(state);
  ASSERT_TRUE(parsed.ok());
  // The stream offset is still counted from the start of the input: input.size() - 1 is the index
  // of X.
  EXPECT_EQ(std::get<FileSource>(parsed.value().object.as_stream()->source).offset, input.size() - 1);
}

// Leading whitespace before trailer is accepted.
TEST_F(ParserTest, Trailers) {
  {
    SliceReader reader(input_span("  trailer\n<< /Size 5 >>"));
    ParseState state(reader, "");
    const auto trailer = parse_trailer(state);
    ASSERT_TRUE(trailer.ok());
    EXPECT_EQ(trailer.value(), (Dictionary{{"Size", 5}}));
  }
  // Neither [ nor <a begins a dictionary, so both fail with one warning.
  for (const std::string input : {"trailer [", "trailer <a"}) {
    LogCapture capture;
    SliceReader reader(input_span(input));
    ParseState state(reader, "");
    const auto trailer = parse_trailer(state);
    ASSERT_FALSE(trailer.ok());
    EXPECT_EQ(trailer.error().kind, support::IoKind::InvalidInput);
    ASSERT_EQ(capture.texts(LogLevel::Warn).size(), 1u);
    EXPECT_TRUE(capture.texts(LogLevel::Warn)[0].ends_with(": Expected trailer dictionary"));
  }
}

struct HeaderCase {
  std::string input;
  std::optional<std::uint64_t> offset;
  unsigned major;
  unsigned minor;
  bool warns;
};

// A header after 10 leading bytes is found at offset 10; versions above 2.0 warn; an unreadable
// version falls back to 1.0; "%PDF-.5" gives 1.5; 999 is capped at 255; a bare "%PDF", or one
// after 4096 spaces, is not found.
TEST_F(ParserTest, Headers) {
  const std::vector<HeaderCase> cases = {
      {"0123456789%PDF-1.4\n", 10, 1, 4, false},
      {"%PDF-2.0", 0, 2, 0, false},
      {"%PDF-2.1", 0, 2, 1, true},
      {"%PDF-17", 0, 17, 0, true},
      {"%PDF-x", 0, 1, 0, false},
      {"%PDF-.5", 0, 1, 5, false},
      {"%PDF-999.1", 0, 255, 1, true},
      {"%PDF", std::nullopt, 0, 0, false},
      {std::string(4096, ' ') + "%PDF-1.4", std::nullopt, 0, 0, false},
  };
  for (const HeaderCase& row : cases) {
    SCOPED_TRACE(row.input.substr(0, 20));
    LogCapture capture;
    SliceReader reader(input_span(row.input));
    const auto header = read_header(reader);
    ASSERT_EQ(header.has_value(), row.offset.has_value());
    if (!header) continue;
    EXPECT_EQ(header->offset, *row.offset);
    EXPECT_EQ(header->major, row.major);
    EXPECT_EQ(header->minor, row.minor);
    const auto warnings = capture.texts(LogLevel::Warn);
    if (row.warns) {
      ASSERT_EQ(warnings.size(), 1u);
      EXPECT_EQ(warnings[0], "This software was not designed to work with PDF version " + std::to_string(row.major) +
                                 "." + std::to_string(row.minor) + ".");
    } else {
      EXPECT_TRUE(warnings.empty());
    }
  }
}

// 200000 openers must not recurse without limit: parsing still returns a value, warns that the
// object ended, and consumes the whole input.
TEST_F(ParserTest, DeepNestingEndsWithAWarningInsteadOfOverflowingTheStack) {
  for (const std::string opener : {"[", "<<"}) {
    std::string input;
    for (int i = 0; i < 200000; ++i) input += opener;
    LogCapture capture;
    SliceReader reader(input_span(input));
    ParseState state(reader, "");
    const auto parsed = parse_object(state);
    ASSERT_TRUE(parsed.has_value());
    const auto warnings = capture.texts(LogLevel::Warn);
    ASSERT_FALSE(warnings.empty());
    EXPECT_TRUE(warnings.front().ends_with("unexpectedly ended."));
    EXPECT_FALSE(state.peek().has_value());
  }
}

// In text(), backslashes are doubled and CR and LF are written as \r and \n, so a message stays on
// one line.
TEST_F(ParserTest, ParseStateTextEscapesLineEndsAndBackslashes) {
  SliceReader reader(input_span("(a\\\r\n"));
  ParseState state(reader, "doc.pdf");
  while (state.peek()) state.read_next();
  EXPECT_EQ(state.text(), "doc.pdf:4 (a\\\\\\r\\n");
}

}  // namespace
}  // namespace pdfkiln::cos

namespace pdfkiln::cos {
namespace {

// 10000 letters and a 0x7F byte make a name of 10001 bytes, of which the warning shows only
// kMaxTokenText - 1 letters.
TEST_F(ParserTest, LongTokensShowOnlyTheirStartInMessages) {
  const std::string input = "/" + std::string(10000, 'A') + "\x7F ";
  LogCapture capture;
  SliceReader reader(input_span(input));
  ParseState state(reader, "");
  EXPECT_EQ(parse_name(state).size(), 10001u);
  EXPECT_EQ(capture.texts(LogLevel::Warn),
            std::vector<std::string>{":10002 /" + std::string(limits::kMaxTokenText - 1, 'A') +
                                     ": Character should have been escaped with a #."});
}

// A fault repeated in every byte of a token, or in every token, must not make the log
// grow with the input: each byte of a huge name once wrote a line of its own.
TEST_F(ParserTest, RepeatedFaultsAreToldOnceATokenAndBoundedAParse) {
  struct Case {
    std::string input;
    std::size_t objects;
    std::vector<std::string> warnings;
  };
  std::vector<std::string> capped;
  for (std::uint32_t i = 0; i < limits::kMaxParseWarnings; ++i)
    capped.push_back(":" + std::to_string(3 * i + 2) + " /\x7F : Character should have been escaped with a #.");
  capped.push_back(":" + std::to_string(3 * limits::kMaxParseWarnings + 2) +
                   " /\x7F : Further warnings of this parse are left out.");
  std::string many_names;
  for (int i = 0; i < 1000; ++i) many_names += "/\x7F ";
  const std::vector<Case> cases = {
      {"/" + std::string(100000, '\x7F') + " ", 1, {":2 /\x7F\x7F: Character should have been escaped with a #."}},
      {"/A#G#G#G#G ", 1, {":3 /A#G: Expected a hex digit following #."}},
      {"/A#G\x7F ", 1,
       {":3 /A#G: Expected a hex digit following #.", ":5 /A#G\x7F : Character should have been escaped with a #."}},
      {many_names, 1000, capped},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.input.substr(0, 20));
    LogCapture capture;
    SliceReader reader(input_span(row.input));
    ParseState state(reader, "");
    EXPECT_EQ(parse_object_sequence(state).size(), row.objects);
    EXPECT_EQ(capture.texts(LogLevel::Warn), row.warnings);
  }
}

}  // namespace
}  // namespace pdfkiln::cos
