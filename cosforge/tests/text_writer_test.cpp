/*
 * Tests how TextWriter lays out indirect objects, wraps long lines at the 79-column limit, drops
 * direct nulls, ends xref entries and stream keywords for each line break, pads the startxref
 * value and splits xref tables into subsections, and how it handles a failed output stream. Most
 * tests go through the Written helper, which brackets an object's Write between BeginObject and
 * EndObject on a writer set up like the save path, so each expected text runs from "N 0 obj" to
 * "endobj".
 */
#include "cosforge/src/text_writer.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cosforge/src/cosconv.h"
#include "cosforge/src/errors.h"
#include "cosforge/tests/doc_fixture.h"

namespace Cos {
namespace {

class TextWriterTest : public testing::DocTest {
 protected:
  // The object written as the indirect object `number` by a writer of the save layout.
  std::string Written(const RefCPtr<Obj>& object, std::uint32_t number = 3) {
    std::ostringstream out;
    // The arguments are the line break, the column limit and the indent step: the expected texts
    // show a 79-column limit and two more spaces per nesting level.
    TextWriter writer(out, "\n", 79, 2);
    writer.BeginObject({number, 0});
    object->Write(writer);
    writer.EndObject();
    return out.str();
  }

  // An array of `count` consecutive integers starting at `first`, so Numbers(1000, 30) holds 1000
  // through 1029.
  RefCPtr<Obj> Numbers(int first, int count) {
    const RefCPtr<Obj> array = Array();
    for (int i = 0; i < count; ++i) array->Append(Int(first + i));
    return array;
  }
};

TEST_F(TextWriterTest, ObjectLayout) {
  const RefCPtr<Obj> catalog = Dict();
  catalog->Set("Type", Name("Catalog"));
  // The fixture's document already holds object 1, its catalog, so this dictionary becomes object
  // 2 and is written as the reference "2 0 R" rather than inline.
  catalog->Set("Pages", doc->MakeIndirect(Dict()));
  EXPECT_EQ(Written(catalog, 1),
            "1 0 obj\n"
            "  <</Type /Catalog\n"
            "    /Pages 2 0 R>>\n"
            "endobj\n");
}

// First line: "  <</Kids [" takes 11 columns and nine "1000xx " tokens take 63 more, reaching 74;
// "100009" would end at column 80, so it wraps to a six-space indent at nesting depth three.
TEST_F(TextWriterTest, LongArraysAndDictionariesWrapAt79Columns) {
  const RefCPtr<Obj> inner = Dict();
  inner->Set("Widths", Numbers(1000, 30));
  inner->Set("Name", Str("A long string that does not fit the rest of the line (at all)"));
  const RefCPtr<Obj> outer = Dict();
  outer->Set("Kids", Numbers(100000, 16));
  outer->Set("Font", inner);
  // A token goes on when it ends before column 79; the blank before a wrapped token
  // stays at the end of its line, and continuation lines take the nesting's indent.
  const std::string expected =
      "3 0 obj\n"
      "  <</Kids [100000 100001 100002 100003 100004 100005 100006 100007 100008 \n"
      "      100009 100010 100011 100012 100013 100014 100015]\n"
      "    /Font <</Widths [1000 1001 1002 1003 1004 1005 1006 1007 1008 1009 1010 \n"
      "        1011 1012 1013 1014 1015 1016 1017 1018 1019 1020 1021 1022 1023 1024 \n"
      "        1025 1026 1027 1028 1029]\n"
      "      /Name (A long string that does not fit the rest of the line \\(at all\\))\n"
      "      >>>>\n"
      "endobj\n";
  const std::string written = Written(outer);
  EXPECT_EQ(written, expected);
  std::istringstream lines(written);
  // Every line, continuation lines included, must fit the limit.
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
}

TEST_F(TextWriterTest, ATokenWiderThanTheLineStaysWhereItIs) {
  const RefCPtr<Obj> dict = Dict();
  dict->Set("A", Name(std::string(90, 'x')));
  // The 91-column name is written unbroken, and the closing ">>" then goes to a fresh line at the
  // entry indent.
  EXPECT_EQ(Written(dict), "3 0 obj\n  <</A /" + std::string(90, 'x') + "\n    >>\nendobj\n");
}

TEST_F(TextWriterTest, DirectNullsAreLeftOutIndirectOnesWritten) {
  const RefCPtr<Obj> dict = Dict();
  dict->Set("Gone", Null());
  dict->Set("B", Int(1));
  dict->Set("C", doc->MakeIndirect(Null()));
  dict->Set("D", Null());
  // "Gone" and "D" are dropped, but the indirect null stays as a reference; with the first entry
  // gone, "<<" stands alone on its line.
  EXPECT_EQ(Written(dict),
            "3 0 obj\n"
            "  <<\n"
            "    /B 1\n"
            "    /C 2 0 R>>\n"
            "endobj\n");
}

TEST_F(TextWriterTest, LineBreaksDecideEntryAndStreamEndings) {
  const struct {
    const char* line_break;
    const char* entry_ending;
    const char* after_stream;
  } cases[] = {{"\n", " \n", "\n"}, {"\r\n", "\r\n", "\r\n"}, {"\r", " \r", "\r\n"}};
  for (const auto& c : cases) {
    std::ostringstream out;
    TextWriter writer(out, c.line_break, 79, 2);
    // Fields are generation, offset and status: the offset is padded to ten digits and the
    // generation to five.
    writer.WriteEntry({0, 17, XRefEntry::IN_USE});
    const RefCPtr<Obj> stream = doc->NewStream("DATA");
    stream->Write(writer);
    const std::string lb = c.line_break;
    EXPECT_EQ(out.str(), "0000000017 00000 n" + std::string(c.entry_ending) + "<</Length 4>>" + lb + "stream" +
                             c.after_stream + "DATA" + lb + "endstream");
    // The ending starts right after the 18 characters of "0000000017 00000 n".
    EXPECT_EQ(out.str().find(c.entry_ending), 18u);
  }
}

// The offset is left-aligned and padded with blanks to ten columns, so 1234 gets six trailing
// blanks and 0 gets nine.
TEST_F(TextWriterTest, StartXRefValueFillsTenColumns) {
  for (const auto& [offset, text] : {std::pair<std::uint32_t, std::string>{1234, "1234      "},
                                     {1234567890u, "1234567890"},
                                     {0, "0         "}}) {
    std::ostringstream out;
    TextWriter writer(out, "\n", 79, 2);
    writer.WriteStartXRef(offset);
    EXPECT_EQ(out.str(), "startxref\n" + text + "\n");
  }
}

TEST_F(TextWriterTest, TableWithAGapWritesTwoSubsections) {
  XRefTable table;
  for (std::uint32_t number : {0u, 1u, 2u, 3u, 5u, 6u}) table.Set(number, 0, number * 100, XRefEntry::IN_USE);
  std::ostringstream out;
  TextWriter writer(out, "\n", 79, 2);
  // Write returns 7, one past the highest number 6, rather than the six entries written; the gap
  // at 4 splits the table into runs "0 4" and "5 2".
  EXPECT_EQ(table.Write(writer), 7u);
  EXPECT_EQ(out.str(),
            "xref\n0 4\n"
            "0000000000 00000 n \n0000000100 00000 n \n0000000200 00000 n \n0000000300 00000 n \n"
            "5 2\n"
            "0000000500 00000 n \n0000000600 00000 n \n");
}

TEST_F(TextWriterTest, ABrokenStreamIsRefusedOrReported) {
  std::ostringstream broken;
  broken.setstate(std::ios::failbit);
  // A stream that has already failed is refused at construction.
  EXPECT_THROW(TextWriter(broken, "\n", 79, 2), BadStreamError);
  std::ostringstream out;
  TextWriter writer(out, "\n", 79, 2);
  EXPECT_EQ(writer.Tell(), 0);
  out.setstate(std::ios::badbit);
  // Tell reports -1 once the stream is bad, and writing a token then throws.
  EXPECT_EQ(writer.Tell(), -1);
  EXPECT_THROW(writer.WriteTokenText("x"), StreamWriteError);
}

}  // namespace
}  // namespace Cos
