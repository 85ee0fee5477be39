/*
 * Tests cross-reference sections. A classic table section keeps each subsection's raw rows, keyed
 * by its first object number, and parses a row only when it is looked up; a stream section splits
 * its rows by the /W widths. parse_xref_table reads a table from the file and checks row lengths,
 * the /W, /Index and /Prev readers turn dictionary values into numbers, and lookup_in_sections
 * asks a list of sections in order. Warnings are checked through LogCapture.
 */
#include "pdfkiln/src/cos/xreftable.h"

#include <gtest/gtest.h>

#include "pdfkiln/tests/log_levels.h"
#include "support/src/log.h"

namespace pdfkiln::cos {
namespace {

using support::LogCapture;
using support::LogLevel;

Bytes rows(std::string_view text) { return Bytes(text.begin(), text.end()); }

class XrefTest : public ::testing::Test {
 protected:
  // Switches on every log level so LogCapture sees the warnings.
  void SetUp() override { pdfkiln::testing::log_every_level(); }
};

TEST_F(XrefTest, ClassicRowsAreParsedWhenLookedUp) {
  const XrefTableSection table({{0, rows("0000000000 65535 f\r\n"
                                         "0000000017 00000 n \n"
                                         "+000000018 00002 n\r\n"
                                         "00000000x9 00000 n\r\n")},
                                {10, rows("0000000100 00000 n \n")}});
  // Subsection 0 holds four 20-byte rows for objects 0 to 3; objects 4 to 9 fall in the gap before
  // subsection 10, and 11 is past its one row.
  EXPECT_EQ(table.lookup(0), XrefLookup(xref::Free{}));
  EXPECT_EQ(table.lookup(1), XrefLookup(xref::Offset{17, 0}));
  // A leading plus sign in the offset still reads as 18.
  EXPECT_EQ(table.lookup(2), XrefLookup(xref::Offset{18, 2}));
  EXPECT_EQ(table.lookup(4), XrefLookup(xref::NotFound{}));
  EXPECT_EQ(table.lookup(9), XrefLookup(xref::NotFound{}));
  EXPECT_EQ(table.lookup(10), XrefLookup(xref::Offset{100, 0}));
  EXPECT_EQ(table.lookup(11), XrefLookup(xref::NotFound{}));
  EXPECT_EQ(table.lookup(std::numeric_limits<std::uint64_t>::max()), XrefLookup(xref::NotFound{}));
  // This is the highest number with a row, not one past it.
  EXPECT_EQ(table.max_object_number(), 10u);

  LogCapture capture;
  // The bad row fails only now, when it is looked up: it logs a warning with the raw row and
  // answers NotFound instead of failing the section.
  EXPECT_EQ(table.lookup(3), XrefLookup(xref::NotFound{}));
  EXPECT_EQ(capture.texts(LogLevel::Warn),
            std::vector<std::string>{"Failed to parse line in xref table for object 3: 00000000x9 00000 n\r\n"});
}

// Parses a table whose xref keyword is at offset and checks that parsing stopped at the t of
// trailer.
IoResult<XrefTableSection> parse_table_at(const Bytes& file, std::uint64_t offset) {
  SliceReader reader(file);
  EXPECT_TRUE(reader.seek(offset).ok());
  ParseState state = ParseState::at_current_position(reader, "t.pdf");
  auto table = parse_xref_table(state);
  if (table.ok()) {
    EXPECT_TRUE(state.at('t')) << "the table did not end before its trailer";
  }
  return table;
}

// Writers end rows with two bytes as the format asks, or with one or three.
TEST_F(XrefTest, TableRowsOfNineteenTwentyAndTwentyOneBytesReadAlike) {
  // Each row's fields take 18 bytes, so these endings give rows of 20, 20, 20, 19, 19 and 21
  // bytes.
  for (const std::string end : {" \n", " \r", "\r\n", "\n", "\r", " \r\n"}) {
    SCOPED_TRACE(::testing::PrintToString(end));
    const Bytes file = rows("xref\n0 3\n0000000000 65535 f" + end + "0000000017 00000 n" + end +
                            "0000000123 00002 n" + end + "5 1\n0000000200 00000 n" + end + "trailer\n");
    const auto table = parse_table_at(file, 0);
    ASSERT_TRUE(table.ok()) << table.error().text();
    EXPECT_EQ(table.value().lookup(0), XrefLookup(xref::Free{}));
    EXPECT_EQ(table.value().lookup(1), XrefLookup(xref::Offset{17, 0}));
    EXPECT_EQ(table.value().lookup(2), XrefLookup(xref::Offset{123, 2}));
    // 3 and 4 lie between subsections 0 3 and 5 1.
    EXPECT_EQ(table.value().lookup(3), XrefLookup(xref::NotFound{}));
    EXPECT_EQ(table.value().lookup(5), XrefLookup(xref::Offset{200, 0}));
    EXPECT_EQ(table.value().max_object_number(), 5u);
  }
}

// A lone row followed by blank lines reads at every length; the rows are the same either
// way, and the next subsection still starts where it stands.
TEST_F(XrefTest, LoneRowFollowedByBlankLinesReadsOnce) {
  const Bytes file = rows("xref\n0 1\n0000000000 65535 f\r\n\n\n3 1\n0000000040 00000 n\n\r\ntrailer\n");
  const auto table = parse_table_at(file, 0);
  ASSERT_TRUE(table.ok()) << table.error().text();
  EXPECT_EQ(table.value().lookup(0), XrefLookup(xref::Free{}));
  EXPECT_EQ(table.value().lookup(3), XrefLookup(xref::Offset{40, 0}));
}

// A row that does not read is never taken for an offset, whatever its neighbours hold.
TEST_F(XrefTest, TableWhoseRowsReadAtNoOneLengthIsRefused) {
  const std::string head = "0000000000 65535 f \n";
  for (const std::string& rows_text : std::vector<std::string>{
           head + "0000000017 00000 n\n",             // 20 then 19 bytes
           "0000000000 65535 f \r\n0000000017 00000 n\n",  // 21 then 19
           "0000000000 65535 f \r\n\n0000000017 00000 n \n",  // four line-end bytes
           "0000000000 65535 f0000000017 00000 n \n",     // no line end
           head + "00000000x7 00000 n \n",            // a letter in the offset
           head + "0000000017 0000 n \n",             // a short generation
           head + " 0000000017 00000 n\n",            // shifted by a blank
           head + "0000000017 00000 x \n",            // an unknown type
           head + "trailer\n<< /Size 2 >>\n",        // fewer rows than counted
       }) {
    SCOPED_TRACE(::testing::PrintToString(rows_text));
    // The 6 bytes of %junk put the xref keyword at offset 6, which the error names along with the
    // subsection header 0 2.
    const Bytes file = rows("%junk\nxref\n0 2\n" + rows_text + "trailer\n");
    const auto table = parse_table_at(file, 6);
    ASSERT_FALSE(table.ok());
    // Every case fails the whole table with InvalidInput, unlike a bad row in an already built
    // section, which only warns at lookup.
    EXPECT_EQ(table.error().kind, IoKind::InvalidInput);
    EXPECT_EQ(table.error().text(),
              "cross-reference table at file offset 6: the rows of subsection 0 2 do not read as rows of 19, 20 or 21 "
              "bytes");
  }
}

TEST_F(XrefTest, CheckedLookupComparesTheGenerationOfOffsetsOnly) {
  const XrefTableSection table({{17, rows("0000000017 00000 n \n")}});
  EXPECT_EQ(table.lookup_checked(17, 0), XrefLookup(xref::Offset{17, 0}));
  // The requested generation must match an offset entry's generation.
  EXPECT_EQ(table.lookup_checked(17, 1), XrefLookup(xref::NotFound{}));
  const XrefStreamSection stream({1, 1, 1}, {{5, Bytes{2, 9, 3}}});
  // A type 2 entry names stream 9 and index 3 and answers whatever generation is asked.
  EXPECT_EQ(stream.lookup_checked(5, 7), XrefLookup(xref::Compressed{9, 3}));
}

TEST_F(XrefTest, StreamEntriesFollowTheirWidths) {
  // /W [0 2 1]: every entry has type 1.
  const XrefStreamSection offsets({0, 2, 1}, {{0, Bytes{0x01, 0x00, 0x00, 0x12, 0x34, 0x05}}});
  // Rows are 3 bytes: 0x0100 is 256 with generation 0, then 0x1234 with generation 5.
  EXPECT_EQ(offsets.lookup(0), XrefLookup(xref::Offset{256, 0}));
  EXPECT_EQ(offsets.lookup(1), XrefLookup(xref::Offset{0x1234, 5}));
  EXPECT_EQ(offsets.lookup(2), XrefLookup(xref::NotFound{}));
  EXPECT_EQ(offsets.max_object_number(), 1u);

  // These rows are two bytes with no generation field: type 0 reads as free and type 7 is unknown.
  const XrefStreamSection typed({1, 1, 0}, {{3, Bytes{0, 0, 7, 1}}});
  EXPECT_EQ(typed.lookup(3), XrefLookup(xref::Free{}));
  LogCapture capture;
  EXPECT_EQ(typed.lookup(4), XrefLookup(xref::NotFound{}));
  // An unknown type logs a warning and answers NotFound.
  EXPECT_EQ(capture.texts(LogLevel::Warn), std::vector<std::string>{"unknown row type in /XRefStm: 7"});
}

TEST_F(XrefTest, WidthsMustBeThreeNumbersOfAtMostEight) {
  // Non-numbers are skipped and only the first three numbers count, so the trailing 9 is never
  // checked.
  EXPECT_EQ(parse_xref_stream_widths(Dictionary{{"W", Array{1, "x", 2, 1, 9}}}).value(),
            (std::array<std::uint8_t, 3>{1, 2, 1}));
  {
    LogCapture capture;
    const Dictionary dictionary{{"W", Array{1, 9, 1}}};
    // A width above 8 is refused, with a warning that quotes the dictionary.
    ASSERT_FALSE(parse_xref_stream_widths(dictionary).ok());
    EXPECT_EQ(capture.texts(LogLevel::Warn),
              std::vector<std::string>{"impossible value 9 found in /W parameter of /XRefStm " + dictionary.text()});
  }
  {
    LogCapture capture;
    const Dictionary dictionary{{"W", Array{1, 2}}};
    // Fewer than three numbers are refused.
    ASSERT_FALSE(parse_xref_stream_widths(dictionary).ok());
    EXPECT_EQ(capture.texts(LogLevel::Warn),
              std::vector<std::string>{"expected /XRefStm to have /W [1 2 3].  " + dictionary.text()});
  }
}

TEST_F(XrefTest, IndexPairsAreReadLeniently) {
  using Pairs = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
  {
    LogCapture capture;
    // An odd count drops the unpaired last number, with a warning.
    EXPECT_EQ(parse_xref_stream_index(Dictionary{{"Index", Array{0, 3, 7}}}).value(), (Pairs{{0, 3}}));
    EXPECT_EQ(capture.texts(LogLevel::Warn), std::vector<std::string>{"/Index contained an odd number of integers"});
  }
  {
    LogCapture capture;
    // Each entry that is not an integer is skipped with its own warning; of 4, 2 and 6 only the
    // pair 4 2 is kept.
    EXPECT_EQ(parse_xref_stream_index(Dictionary{{"Index", Array{"a", 4, 2, 6, Object()}}}).value(), (Pairs{{4, 2}}));
    EXPECT_EQ(capture.texts(LogLevel::Warn),
              (std::vector<std::string>{"Unexpected /a in /XRefStm's /Index.", "Unexpected null in /XRefStm's /Index."}));
  }
  // Without /Index, /Size gives one run starting at 0.
  EXPECT_EQ(parse_xref_stream_index(Dictionary{{"Size", 9}}).value(), (Pairs{{0, 9}}));
  {
    LogCapture capture;
    const Dictionary dictionary{{"Type", "XRef"}};
    // With neither key, every number from 0 up is allowed, with a warning.
    EXPECT_EQ(parse_xref_stream_index(dictionary).value(), (Pairs{{0, std::numeric_limits<std::uint64_t>::max()}}));
    EXPECT_EQ(capture.texts(LogLevel::Warn),
              std::vector<std::string>{"Expected valid /Size or /Index in /XRefStm " + dictionary.text()});
  }
  // An /Index that is not an array is an error, not a warning.
  EXPECT_FALSE(parse_xref_stream_index(Dictionary{{"Index", 5}}).ok());
}

TEST_F(XrefTest, SectionsTellTheRunsOfNumbersTheyHaveRowsFor) {
  using Runs = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
  const std::string row = "0000000017 00000 n \n";
  const auto table = [&] {
    return std::make_unique<XrefTableSection>(
        std::map<std::uint64_t, Bytes>{{0, rows(row + row + row)}, {10, rows(row)}});
  };
  // A table's runs come from its subsections, each as long as its row count.
  EXPECT_EQ(table()->numbered_runs(), (Runs{{0, 3}, {10, 1}}));
  // Six bytes of three-byte rows make two objects starting at 5.
  EXPECT_EQ(XrefStreamSection({0, 2, 1}, {{5, Bytes{0, 1, 0, 0, 2, 0}}}).numbered_runs(), (Runs{{5, 2}}));
  // Numbered one too late: row n stands for object n - 1, and row 0 for none.
  EXPECT_EQ(OffByOneSection(table()).numbered_runs(), (Runs{{0, 2}, {9, 1}}));
}

TEST_F(XrefTest, SectionsAnswerNewestFirst) {
  // The first section in the list is asked first and counts as the newest.
  XrefSections sections;
  sections.push_back(std::make_unique<XrefTableSection>(
      std::map<std::uint64_t, Bytes>{{3, rows("0000000000 00000 f \n0000000050 00001 n \n")}}));
  sections.push_back(std::make_unique<XrefTableSection>(
      std::map<std::uint64_t, Bytes>{{3, rows("0000000010 00000 n \n0000000020 00000 n \n")}}));
  // The newest section's free entry answers for 3, even though the older section has an offset for
  // it.
  EXPECT_EQ(lookup_in_sections(sections, {3, 0}), XrefLookup(xref::Free{}));
  // The newest row for 4 has generation 1, so a request for generation 0 falls through to the
  // older section's offset 20.
  EXPECT_EQ(lookup_in_sections(sections, {4, 0}), XrefLookup(xref::Offset{20, 0}));
  EXPECT_EQ(lookup_in_sections(sections, {4, 1}), XrefLookup(xref::Offset{50, 1}));
  // The highest number over all sections; an empty list gives 0.
  EXPECT_EQ(highest_object_number(sections), 4u);
  EXPECT_EQ(highest_object_number(XrefSections()), 0u);
}

TEST_F(XrefTest, PrevOffsetsAreWholeNumbers) {
  // Fractions are cut to whole numbers, negatives become 0 and values that are too large become
  // the largest uint64. A missing or non-numeric /Prev gives no offset.
  EXPECT_EQ(prev_offset(Dictionary{{"Prev", 12.7}}), 12u);
  EXPECT_EQ(prev_offset(Dictionary{{"Prev", -4}}), 0u);
  EXPECT_EQ(prev_offset(Dictionary{{"Prev", 1e30}}), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(prev_offset(Dictionary{{"Prev", "x"}}), std::nullopt);
  EXPECT_EQ(prev_offset(Dictionary{}), std::nullopt);
}

}  // namespace
}  // namespace pdfkiln::cos
