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
  void SetUp() override { testing::log_every_level(); }
};

TEST_F(XrefTest, ClassicRowsAreParsedWhenLookedUp) {
  const XrefTableSection table({{0, rows("0000000000 65535 f\r\n"
                                         "0000000017 00000 n \n"
                                         "+000000018 00002 n\r\n"
                                         "00000000x9 00000 n\r\n")},
                                {10, rows("0000000100 00000 n \n")}});
  EXPECT_EQ(table.lookup(0), XrefLookup(xref::Free{}));
  EXPECT_EQ(table.lookup(1), XrefLookup(xref::Offset{17, 0}));
  EXPECT_EQ(table.lookup(2), XrefLookup(xref::Offset{18, 2}));
  EXPECT_EQ(table.lookup(4), XrefLookup(xref::NotFound{}));
  EXPECT_EQ(table.lookup(9), XrefLookup(xref::NotFound{}));
  EXPECT_EQ(table.lookup(10), XrefLookup(xref::Offset{100, 0}));
  EXPECT_EQ(table.lookup(11), XrefLookup(xref::NotFound{}));
  EXPECT_EQ(table.lookup(std::numeric_limits<std::uint64_t>::max()), XrefLookup(xref::NotFound{}));
  EXPECT_EQ(table.max_object_number(), 10u);

  LogCapture capture;
  EXPECT_EQ(table.lookup(3), XrefLookup(xref::NotFound{}));
  EXPECT_EQ(capture.texts(LogLevel::Warn),
            std::vector<std::string>{"Failed to parse line in xref table for object 3: 00000000x9 00000 n\r\n"});
}

TEST_F(XrefTest, CheckedLookupComparesTheGenerationOfOffsetsOnly) {
  const XrefTableSection table({{17, rows("0000000017 00000 n \n")}});
  EXPECT_EQ(table.lookup_checked(17, 0), XrefLookup(xref::Offset{17, 0}));
  EXPECT_EQ(table.lookup_checked(17, 1), XrefLookup(xref::NotFound{}));
  const XrefStreamSection stream({1, 1, 1}, {{5, Bytes{2, 9, 3}}});
  EXPECT_EQ(stream.lookup_checked(5, 7), XrefLookup(xref::Compressed{9, 3}));
}

TEST_F(XrefTest, StreamEntriesFollowTheirWidths) {
  // /W [0 2 1]: every entry has type 1.
  const XrefStreamSection offsets({0, 2, 1}, {{0, Bytes{0x01, 0x00, 0x00, 0x12, 0x34, 0x05}}});
  EXPECT_EQ(offsets.lookup(0), XrefLookup(xref::Offset{256, 0}));
  EXPECT_EQ(offsets.lookup(1), XrefLookup(xref::Offset{0x1234, 5}));
  EXPECT_EQ(offsets.lookup(2), XrefLookup(xref::NotFound{}));
  EXPECT_EQ(offsets.max_object_number(), 1u);

  const XrefStreamSection typed({1, 1, 0}, {{3, Bytes{0, 0, 7, 1}}});
  EXPECT_EQ(typed.lookup(3), XrefLookup(xref::Free{}));
  LogCapture capture;
  EXPECT_EQ(typed.lookup(4), XrefLookup(xref::NotFound{}));
  EXPECT_EQ(capture.texts(LogLevel::Warn), std::vector<std::string>{"unknown row type in /XRefStm: 7"});
}

TEST_F(XrefTest, WidthsMustBeThreeNumbersOfAtMostEight) {
  EXPECT_EQ(parse_xref_stream_widths(Dictionary{{"W", Array{1, "x", 2, 1, 9}}}).value(),
            (std::array<std::uint8_t, 3>{1, 2, 1}));
  {
    LogCapture capture;
    const Dictionary dictionary{{"W", Array{1, 9, 1}}};
    ASSERT_FALSE(parse_xref_stream_widths(dictionary).ok());
    EXPECT_EQ(capture.texts(LogLevel::Warn),
              std::vector<std::string>{"impossible value 9 found in /W parameter of /XRefStm " + dictionary.text()});
  }
  {
    LogCapture capture;
    const Dictionary dictionary{{"W", Array{1, 2}}};
    ASSERT_FALSE(parse_xref_stream_widths(dictionary).ok());
    EXPECT_EQ(capture.texts(LogLevel::Warn),
              std::vector<std::string>{"expected /XRefStm to have /W [1 2 3].  " + dictionary.text()});
  }
}

TEST_F(XrefTest, IndexPairsAreReadLeniently) {
  using Pairs = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
  {
    LogCapture capture;
    EXPECT_EQ(parse_xref_stream_index(Dictionary{{"Index", Array{0, 3, 7}}}).value(), (Pairs{{0, 3}}));
    EXPECT_EQ(capture.texts(LogLevel::Warn), std::vector<std::string>{"/Index contained an odd number of integers"});
  }
  {
    LogCapture capture;
    EXPECT_EQ(parse_xref_stream_index(Dictionary{{"Index", Array{"a", 4, 2, 6, Object()}}}).value(), (Pairs{{4, 2}}));
    EXPECT_EQ(capture.texts(LogLevel::Warn),
              (std::vector<std::string>{"Unexpected /a in /XRefStm's /Index.", "Unexpected null in /XRefStm's /Index."}));
  }
  EXPECT_EQ(parse_xref_stream_index(Dictionary{{"Size", 9}}).value(), (Pairs{{0, 9}}));
  {
    LogCapture capture;
    const Dictionary dictionary{{"Type", "XRef"}};
    EXPECT_EQ(parse_xref_stream_index(dictionary).value(), (Pairs{{0, std::numeric_limits<std::uint64_t>::max()}}));
    EXPECT_EQ(capture.texts(LogLevel::Warn),
              std::vector<std::string>{"Expected valid /Size or /Index in /XRefStm " + dictionary.text()});
  }
  EXPECT_FALSE(parse_xref_stream_index(Dictionary{{"Index", 5}}).ok());
}

TEST_F(XrefTest, SectionsAnswerNewestFirst) {
  XrefSections sections;
  sections.push_back(std::make_unique<XrefTableSection>(
      std::map<std::uint64_t, Bytes>{{3, rows("0000000000 00000 f \n0000000050 00001 n \n")}}));
  sections.push_back(std::make_unique<XrefTableSection>(
      std::map<std::uint64_t, Bytes>{{3, rows("0000000010 00000 n \n0000000020 00000 n \n")}}));
  EXPECT_EQ(lookup_in_sections(sections, {3, 0}), XrefLookup(xref::Free{}));
  EXPECT_EQ(lookup_in_sections(sections, {4, 0}), XrefLookup(xref::Offset{20, 0}));
  EXPECT_EQ(lookup_in_sections(sections, {4, 1}), XrefLookup(xref::Offset{50, 1}));
  EXPECT_EQ(highest_object_number(sections), 4u);
  EXPECT_EQ(highest_object_number(XrefSections()), 0u);
}

TEST_F(XrefTest, PrevOffsetsAreWholeNumbers) {
  EXPECT_EQ(prev_offset(Dictionary{{"Prev", 12.7}}), 12u);
  EXPECT_EQ(prev_offset(Dictionary{{"Prev", -4}}), 0u);
  EXPECT_EQ(prev_offset(Dictionary{{"Prev", 1e30}}), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(prev_offset(Dictionary{{"Prev", "x"}}), std::nullopt);
  EXPECT_EQ(prev_offset(Dictionary{}), std::nullopt);
}

}  // namespace
}  // namespace pdfkiln::cos
