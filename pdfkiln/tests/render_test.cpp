/*
 * Checks render_object, which writes one object's text into a ByteSink at a given nesting depth
 * and returns an IoResult. The cases fix number formatting, name and string escaping, and
 * dictionary key order. They also fix the layout each depth chooses, where a space is needed
 * between tokens, and how file streams and sink errors end a render.
 */
#include "pdfkiln/src/render.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pdfkiln {
namespace {

using namespace cos;

// The ok check sits inside the helper, so the comparison still sees whatever bytes reached the
// sink when a render fails. Depth 0 is the top-level layout.
std::string rendered(const Object& object, std::uint32_t depth = 0) {
  VectorSink sink;
  EXPECT_TRUE(render_object(object, sink, depth).ok());
  return {sink.bytes().begin(), sink.bytes().end()};
}

Object bytes_string(std::string_view text) { return Object::parens_string(text); }

// Numbers print with no exponent and the shortest digits that read back the same: 1e-7 gives
// 0.0000001, and 0.1+0.2 gives 0.30000000000000004. Negative zero keeps its sign.
TEST(Render, ScalarsAndStrings) {
  // In names, '#', space, delimiters and bytes outside printable ASCII become '#' plus two
  // lowercase hex digits, so space is #20. In literal strings, parentheses and backslash are
  // escaped and CR becomes \r, while LF, 0x00 and 0xFF go out raw.
  const struct {
    Object object;
    std::string text;
  } cases[] = {
      {Object(3), "3"},
      {Object(0.5), "0.5"},
      {Object(-0.0), "-0"},
      {Object(1e-7), "0.0000001"},
      {Object(0.1 + 0.2), "0.30000000000000004"},
      {Object(1e21), "1000000000000000000000"},
      {Object(IndirectId{12, 0}), "12 0 R"},
      {Object(), "null"},
      {Object::boolean(true), "true"},
      {Object::boolean(false), "false"},
      {Object(Name("A B")), "/A#20B"},
      {Object(Name("#")), "/#23"},
      {Object(Name("\xE9")), "/#e9"},
      {Object(Name("abc123")), "/abc123"},
      {Object(Name("")), "/"},
      {Object(Name("a(b)[c]{d}<e>/%")), "/a#28b#29#5bc#5d#7bd#7d#3ce#3e#2f#25"},
      {Object::hex_string({0x01, 0xAB}), "<01ab>"},
      {Object::hex_string({}), "<>"},
      {bytes_string("a(b)c\\d"), "(a\\(b\\)c\\\\d)"},
      // A raw CR would read back as LF.
      {bytes_string("a\rb"), "(a\\rb)"},
      {bytes_string("a\r\nb"), "(a\\r\nb)"},
      {bytes_string(std::string_view("\0\xFF", 2)), std::string("(\0\xFF)", 4)},
  };
  for (const auto& c : cases) EXPECT_EQ(rendered(c.object), c.text) << c.text;
}

// Type comes first whatever the insertion order, and the other keys follow in byte order, so
// Filter precedes Length.
TEST(Render, DictionaryKeysComeTypeFirstThenByBytes) {
  Dictionary dict;
  dict.insert("Length", 5);
  dict.insert("Filter", "FlateDecode");
  dict.insert("Type", "XObject");
  EXPECT_EQ(rendered(dict), "<</Type/XObject\n/Filter/FlateDecode\n/Length 5>>");
}

// At depth 0, dictionary entries and array elements are split by newlines. A nested object, or a
// render started at depth 1, stays on one line.
TEST(Render, DepthChoosesLayout) {
  const Dictionary catalog{{"Type", "Catalog"}, {"Pages", IndirectId{2, 0}}};
  EXPECT_EQ(rendered(catalog), "<</Type/Catalog\n/Pages 2 0 R>>");
  EXPECT_EQ(rendered(Dictionary{{"Root", catalog}}), "<</Root<</Type/Catalog/Pages 2 0 R>>>>");
  EXPECT_EQ(rendered(Array{1, 2, 3}), "[1\n2\n3]");
  EXPECT_EQ(rendered(Array{1, 2, 3}, 1), "[1 2 3]");
  EXPECT_EQ(rendered(Dictionary{}), "<<>>");
  EXPECT_EQ(rendered(Array{}), "[]");
}

// A space goes in only where two tokens would run together, as between a name or number and a
// following number or reference. Tokens starting with /, (, <, [ or << follow with none.
TEST(Render, NestedArraysSeparateOnlyWhereNeeded) {
  const struct {
    Array array;
    std::string text;
  } cases[] = {
      {Array{"A", 1}, "[/A 1]"},
      {Array{"A", "B"}, "[/A/B]"},
      {Array{bytes_string("a"), bytes_string("b")}, "[(a)(b)]"},
      {Array{1, "A"}, "[1/A]"},
      {Array{"Name", IndirectId{1, 0}, bytes_string("text"), Object::hex_string({0x01, 0xab}), Array{1, 2},
             Dictionary{{"A", 1}}},
       "[/Name 1 0 R(text)<01ab>[1 2]<</A 1>>]"},
      {Array{0, 0, 612, 792}, "[0 0 612 792]"},
  };
  // Wrapping each array as a dictionary value renders it at depth 1, so the one-line layout
  // applies.
  for (const auto& c : cases) EXPECT_EQ(rendered(Dictionary{{"K", c.array}}), "<</K" + c.text + ">>");
}

TEST(Render, DictionaryValuesSpaceOnlyBeforeNonDelimiters) {
  const Dictionary dict{{"Count", 3},
                        {"Kids", Array{IndirectId{3, 0}, IndirectId{4, 0}}},
                        {"Resources", Dictionary{{"Font", Dictionary{{"F1", IndirectId{5, 0}}}}}},
                        {"Title", bytes_string("abc")}};
  EXPECT_EQ(rendered(Dictionary{{"D", dict}}),
            "<</D<</Count 3/Kids[3 0 R 4 0 R]/Resources<</Font<</F1 5 0 R>>>>/Title(abc)>>>>");
}

// An empty in-memory stream still writes its line breaks. Data kept in the file cannot be
// rendered: the call fails with InvalidData after the dictionary has already reached the sink.
TEST(Render, Streams) {
  const Stream empty{Dictionary{{"Length", 0}}, InMemory{}};
  EXPECT_EQ(rendered(empty), "<</Length 0>>\nstream\n\nendstream");
  const Stream in_file{Dictionary{{"Length", 10}}, FileSource{100}};
  VectorSink sink;
  const auto result = render_object(in_file, sink, 0);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().kind, IoKind::InvalidData);
  EXPECT_EQ(result.error().message, "cannot render file streams");
  EXPECT_EQ(std::string(sink.bytes().begin(), sink.bytes().end()), "<</Length 10>>");
}

// Refuses every write. The using declaration keeps the base class's other write overloads visible
// beside this override.
class FailingSink final : public ByteSink {
 public:
  using ByteSink::write;
  IoResult<void> write(std::span<const std::uint8_t>) override {
    return IoError::with_kind(IoKind::Other, "disk full");
  }
};

// Rendering stops at the first refused write and returns that error, message unchanged.
TEST(Render, StopsAtFirstSinkError) {
  FailingSink sink;
  const auto result = render_object(Array{1, 2}, sink, 0);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message, "disk full");
}

}  // namespace
}  // namespace pdfkiln
