// Members of an object stream read at their header offsets.
#include "pdfkiln/src/cos/objectstream.h"

#include <gtest/gtest.h>

#include "pdfkiln/src/cos/parser.h"
#include "pdfkiln/src/parsestate.h"
#include "support/src/log.h"

namespace pdfkiln::cos {
namespace {

using support::IoError;
using support::IoKind;
using support::LogCapture;
using support::LogLevel;

// Wraps text as decoded stream data with no read failure set.
DecodedBytes decoded(std::string_view text) { return {Bytes(text.begin(), text.end()), std::nullopt}; }

// /N and /First are taken as Objects so that cases can pass null, negative, fractional or
// reference values.
Dictionary object_stream_dictionary(Object count, Object first) {
  Dictionary dictionary{{"Type", "ObjStm"}};
  dictionary.insert("N", std::move(count));
  dictionary.insert("First", std::move(first));
  return dictionary;
}

TEST(MembersAtOffsets, EachMemberEndsWhereAnotherBegins) {
  struct Case {
    const char* name;
    const char* data;
    std::uint64_t first;
    std::vector<StoredObject> expected;
  };
  // first is the header's length, and offsets count from there. In the first case the header "5 0
  // 6 2 7 5\n" is 12 bytes. Member 5 then reads "12", member 6 reads "345" from offset 2, and
  // member 7 reads "67" from offset 5. Members are returned in header order, not in offset order.
  const Case cases[] = {
      {"numbers side by side", "5 0 6 2 7 5\n1234567", 12, {{12, {5, 0}}, {345, {6, 0}}, {67, {7, 0}}}},
      {"offsets out of order", "6 4 5 0 % members\n<<>>[1]", 18, {{Array{1}, {6, 0}}, {Dictionary{}, {5, 0}}}},
      {"a reference and what follows it", "5 0 6 5 7 8\n9 0 R(a)/N", 12,
       {{IndirectId{9, 0}, {5, 0}}, {Object::parens_string("a"), {6, 0}}, {"N", {7, 0}}}},
      {"a comment after a member", "5 0\n8 % the end", 4, {{8, {5, 0}}}},
      {"no members", "", 0, {}},
      // What follows a member's first object is not read: these R would each warn.
      {"words after a member", "5 0 6 17\n<< /A 1 >> R R R\n(x)", 9,
       {{Dictionary{{"A", 1}}, {5, 0}}, {Object::parens_string("x"), {6, 0}}}},
      {"a reference and then integers", "5 0\n9 0 R 1 2 R R", 4, {{IndirectId{9, 0}, {5, 0}}}},
      {"integers and then R", "5 0\n1 2 3 R R", 4, {{1, {5, 0}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture capture;
    // /N is the expected member count, so the header pairs must match it exactly.
    const auto members = members_at_offsets(decoded(c.data), object_stream_dictionary(c.expected.size(), c.first),
                                            "object stream 10 0 R");
    ASSERT_TRUE(members.has_value());
    ASSERT_EQ(members->size(), c.expected.size());
    for (std::size_t k = 0; k < c.expected.size(); ++k) {
      EXPECT_EQ((*members)[k].id, c.expected[k].id);
      EXPECT_EQ((*members)[k].object, c.expected[k].object);
    }
    // No warning is expected, even where words follow a member's object.
    EXPECT_TRUE(capture.texts(LogLevel::Warn).empty());
  }
}

TEST(MembersAtOffsets, NothingWhereTheOffsetsCannotPlaceEveryMember) {
  struct Case {
    const char* name;
    DecodedBytes data;
    Object count;
    Object first;
  };
  // The bytes stay well formed and only the failure is set, so the failure alone must make the
  // result empty.
  const auto cut = [](std::string_view text) {
    DecodedBytes bytes = decoded(text);
    bytes.failure = IoError::with_kind(IoKind::InvalidData, "corrupt deflate stream");
    return bytes;
  };
  // Each case breaks one rule, and members_at_offsets must return no value. The rules are:
  // decoding failed; /N or /First is not a nonnegative integer; /First lies past the data; a
  // header entry is not plain digits; an offset reaches the data's end, repeats, or leaves a
  // member made only of blanks; or the pair count differs from /N.
  const Case cases[] = {
      {"data cut short", cut("5 0 6 2 1 2"), 2, 8},
      {"/N missing", decoded("5 0 6 2 1 2"), Object(), 8},
      {"/N negative", decoded("5 0 6 2 1 2"), -2, 8},
      {"/First a fraction", decoded("5 0 6 2 1 2"), 2, 8.5},
      {"/First a reference", decoded("5 0 6 2 1 2"), 2, IndirectId{4, 0}},
      {"/First beyond the data", decoded("5 0 6 2 1 2"), 2, 80},
      {"a header number with a sign", decoded("5 0 +6 2 1 2"), 2, 9},
      {"a header number with a fraction", decoded("5 0 6 2.0 1 2"), 2, 10},
      {"a header word", decoded("5 0 6 x 1 2"), 2, 8},
      {"an offset at the end of the data", decoded("5 0 6 3 1 2"), 2, 8},
      {"two members at one start", decoded("5 0 6 0 1 2"), 2, 8},
      {"a member of blanks alone", decoded("5 0 6 2 1     "), 2, 8},
      {"a header pair more than /N", decoded("5 0 6 2 1 2"), 1, 8},
      {"a header pair fewer than /N", decoded("5 0 6 2 1 2"), 3, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(members_at_offsets(c.data, object_stream_dictionary(c.count, c.first), "object stream 10 0 R"));
  }
}

// The sequence still yields all six objects read before the failure, with the unclosed array taken
// as [2]. The failure is then logged once as an error, labelled with the ParseState's name and
// ending in the failure's own message.
TEST(DecodedReplay, EndsWithTheFailureThatEndedTheData) {
  DecodedBytes data = decoded("7 0 8 9 << /A 1 >> [ 2 ");
  data.failure = IoError::with_kind(IoKind::InvalidData, "corrupt deflate stream: invalid distance");
  DecodedReplay replay(data);
  LogCapture capture;
  ParseState state(replay, "object stream 12 0 R");
  const std::vector<Object> objects = parse_object_sequence(state);
  ASSERT_EQ(objects.size(), 6u);
  EXPECT_EQ(objects[4], Object(Dictionary{{"A", 1}}));
  EXPECT_EQ(objects[5], Object(Array{2}));
  const auto errors = capture.texts(LogLevel::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].starts_with("object stream 12 0 R:"));
  EXPECT_TRUE(errors[0].ends_with(": Read failed. corrupt deflate stream: invalid distance"));
}

}  // namespace
}  // namespace pdfkiln::cos
