#include "pdfkiln/src/pdf/content_state.h"

#include <gtest/gtest.h>

#include <string>

#include "support/src/log.h"

#include "test_support/filter_fixtures.h"
#include "test_support/page_fixture.h"

namespace pdfkiln::pdf {
namespace {

OpenContentState scan(std::string_view content) {
  return scan_content(std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()));
}

// What the page that object 3 of the file holds leaves open.
Result<OpenContentState> page_3_open_state(const std::string& file) {
  cos::Document document = cos::Document::from_bytes(cos::Bytes(file.begin(), file.end()), "open.pdf").value();
  const PageStack stack = {*document.get_object(cos::IndirectId{3, 0}).value().as_dictionary()};
  ContentEffects known;
  return page_open_state(document, stack, known);
}

TEST(ContentState, CountsWhatTheContentLeavesOpen) {
  struct Case {
    const char* content;
    OpenContentState open;
  };
  const Case cases[] = {
      {"q 1 0 0 1 0 0 cm Q", {}},
      {"q 0.01 0 0 0.01 0 0 cm", {.saved_states = 1}},
      {"q q q Q", {.saved_states = 2}},
      {"Q Q q", {.saved_states = 1}},  // a Q with nothing saved is ignored
      {"BT 3 Tr /F1 12 Tf (x) Tj", {.in_text_object = true}},
      {"BT ET BT ET", {}},
      {"/OC /oc1 BDC q", {.saved_states = 1, .marked_sections = 1}},
      {"/Tag BMC /OC /x BDC EMC", {.marked_sections = 1}},
      // Operators inside strings, names, comments and dictionaries are no operators.
      {"BT (q \\) BT ( q ) Q) Tj ET", {}},
      {"/q /BT <71> % q q q\n", {}},
      {"/P << /MCID 0 /Q 1 >> BDC", {.marked_sections = 1}},
      {"q BI /W 2 /H 1 /BPC 8 /CS /G ID qQ q\nEI Q", {}},
      {"qq Qx BTET", {}},  // words that only begin like operators
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scan(c.content), c.open) << c.content;
  }
}

// A stream's effect, taken after what came before it, is what reading both in one
// piece gives: so the effect of a stream read once serves every page that lists it.
TEST(ContentState, AStreamAfterAnotherCountsAsBothInOnePiece) {
  const char* contents[] = {"", "q", "Q", "Q Q q BT", "ET Q q", "EMC /T BMC Q", "BT EMC EMC q q", "Q ET BDC"};
  for (const char* first : contents) {
    for (const char* second : contents) {
      const std::string second_text(second);
      const OpenContentState after_first = scan(first);
      const OpenContentState after_both =
          scan_content(std::span(reinterpret_cast<const std::uint8_t*>(second_text.data()), second_text.size()),
                       after_first);
      EXPECT_EQ(after_both, scan(std::string(first) + "\n" + second)) << first << " | " << second;
    }
  }
}

// Content that ends inside an object would take whatever follows into it.
TEST(ContentState, TellsWhereContentEndsInsideAnObject) {
  struct Case {
    std::string content;
    UnfinishedObject unfinished;
  };
  const Case cases[] = {
      {"BT (Page", {.string_depth = 1}},
      {"(a (b", {.string_depth = 2}},
      {"(a (b) c", {.string_depth = 1}},
      {R"x((a \\) (b \)x", {.string_depth = 1, .after_backslash = true}},
      {"(a \\)", {.string_depth = 1}},
      {"(a) Tj <4142", {.hex_string = true}},
      {"[(a) -250 (b", {.string_depth = 1, .in_array = true}},
      {"[(a) -250.5 <41", {.hex_string = true, .in_array = true}},
      // Arrays of anything but numbers and strings, as "TJ" takes, are not ended.
      {"[[1 2] (a", {.unclosable = true}},
      {"[(a) /N", {.unclosable = true}},
      {"[ << /A [1] >> 2", {.unclosable = true}},
      {"[ true", {.unclosable = true}},
      {"/P << /MCID 0", {.unclosable = true}},
      {"<< /A [1 >> ]", {.unclosable = true}},  // brackets that do not pair
      {"BI /W 1 /H 1 /BPC 8", {.unclosable = true}},
      {"BI /W 1 /H 1 /BPC 8 ID x", {.unclosable = true}},
      {std::string(1024, '('), {.string_depth = 1024}},
      {std::string(1025, '('), {.unclosable = true}},
      // Ended, or never begun.
      {"/P << /MCID 0 >> BDC (a) Tj EMC", {}},
      {"BI /W 1 /H 1 /BPC 8 ID x EI", {}},
      {"% comment (", {}},
      {"] >> ) >", {}},
      {"(a) (b\\)c) <41>", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scan(c.content).unfinished, c.unfinished) << c.content;
  }
}

// What a stream reads after one that ended inside an object is not what its scan saw.
TEST(ContentState, AStreamAfterOneEndingInsideAnObjectLeavesItUnclosable) {
  const OpenContentState inside = scan("BT (a");
  EXPECT_EQ(scan_content(std::span<const std::uint8_t>(), inside).unfinished, UnfinishedObject{.unclosable = true});
  EXPECT_EQ(scan("q").unfinished, UnfinishedObject{});
  const std::string second = "(b";
  EXPECT_EQ(scan_content(std::span(reinterpret_cast<const std::uint8_t*>(second.data()), second.size()), scan("q"))
                .unfinished,
            UnfinishedObject{.string_depth = 1});
}

TEST(ContentState, EndsTheUnfinishedObjectBeforeAnythingElse) {
  const auto closing = [](const OpenContentState& open) {
    VectorSink sink;
    EXPECT_TRUE(write_closing_operators(open, sink).ok());
    return std::string(sink.bytes().begin(), sink.bytes().end());
  };
  EXPECT_EQ(closing({.saved_states = 1,
                     .in_text_object = true,
                     .unfinished = {.string_depth = 2, .after_backslash = true, .in_array = true}}),
            "\n))]\nET\nQ\n");
  EXPECT_EQ(closing({.unfinished = {.hex_string = true, .in_array = true}}), ">]\n");
  VectorSink sink;
  const auto refused = write_closing_operators({.unfinished = {.unclosable = true}}, sink);
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(sink.bytes().empty());
}

TEST(ContentState, ClosesInnermostFirst) {
  VectorSink sink;
  ASSERT_TRUE(write_closing_operators({.saved_states = 2, .in_text_object = true, .marked_sections = 1}, sink).ok());
  EXPECT_EQ(std::string(sink.bytes().begin(), sink.bytes().end()), "ET\nEMC\nQ\nQ\n");
  VectorSink nothing;
  ASSERT_TRUE(write_closing_operators({}, nothing).ok());
  EXPECT_TRUE(nothing.bytes().empty());
}

TEST(ContentState, ReadsEveryStreamOfThePageInOrder) {
  const std::string file = test::classic_pdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /Contents [4 0 R 99 0 R 5 0 R] >>",
      test::stream_body("q q BT"),
      test::stream_body("ET Q"),
  });
  const auto open = page_3_open_state(file);
  ASSERT_TRUE(open.ok()) << open.error().text();
  EXPECT_EQ(open.value(), (OpenContentState{.saved_states = 1}));
}

// Viewers read the streams after one that ends inside an object as its continuation.
TEST(ContentState, ReadsTheStreamsAfterOneEndingInsideAnObjectAsItsContinuation) {
  struct Case {
    std::vector<std::string> streams;
    OpenContentState open;
  };
  const Case cases[] = {
      {{"q BT (split", " string) Tj ET"}, {.saved_states = 1}},
      {{"BT [ /array", "/split ] pop ET Q"}, {}},
      {{"q (a", "b", "c"}, {.saved_states = 1, .unfinished = {.string_depth = 1}}},
      {{"q", "(a", "Q) Q"}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                       ""};
    std::string references;
    for (const std::string& stream : c.streams) {
      bodies.push_back(test::stream_body(stream));
      references += std::to_string(bodies.size()) + " 0 R ";
    }
    bodies[2] = "<< /Type /Page /Parent 2 0 R /Contents [" + references + "] >>";
    const std::string file = test::classic_pdf(bodies);
    const auto open = page_3_open_state(file);
    ASSERT_TRUE(open.ok()) << open.error().text();
    EXPECT_EQ(open.value(), c.open) << c.streams.front();
  }
}

// Keys of the decode given by reference are looked up before the file is lent to the
// decode; given directly, the stream's own dictionary serves. Both read the same content.
TEST(ContentState, ReadsTheDecodeKeysGivenDirectlyOrByReference) {
  const std::string hex = "7120712042540a>";  // "q q BT\n"
  const struct {
    const char* keys;
  } cases[] = {
      {"/Length 15 /Filter /ASCIIHexDecode"},
      {"/Length 5 0 R /Filter 6 0 R"},
      {"/Length 15 /Filter 6 0 R"},
  };
  for (const auto& c : cases) {
    const std::string file = test::classic_pdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>",
        std::string("<< ") + c.keys + " >>\nstream\n" + hex + "\nendstream",
        "15",
        "/ASCIIHexDecode",
    });
    const auto open = page_3_open_state(file);
    ASSERT_TRUE(open.ok()) << open.error().text();
    EXPECT_EQ(open.value(), (OpenContentState{.saved_states = 2, .in_text_object = true})) << c.keys;
  }
}

// A stream listed again and again by one page, and shared by another, is decoded once:
// a damaged one warns once, not once per mention, and each mention still counts.
TEST(ContentState, ReadsAStreamOnceHoweverOftenPagesListIt) {
  constexpr int kMentions = 200;
  std::string mentions;
  for (int i = 0; i < kMentions; ++i) mentions += " 5 0 R";
  // "q q " and then a byte that ASCII85 does not allow.
  const std::string file = test::classic_pdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /Contents [" + mentions + "] >>",
      "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>",
      "<< /Length 6 /Filter /ASCII85Decode >>\nstream\nE?K6D{\nendstream",
  });
  cos::Document document = cos::Document::from_bytes(cos::Bytes(file.begin(), file.end()), "open.pdf").value();
  ContentEffects known;
  support::LogCapture log;
  const PageStack listing = {*document.get_object(cos::IndirectId{3, 0}).value().as_dictionary()};
  const auto listed = page_open_state(document, listing, known);
  const PageStack sharing = {*document.get_object(cos::IndirectId{4, 0}).value().as_dictionary()};
  const auto shared = page_open_state(document, sharing, known);
  ASSERT_TRUE(listed.ok()) << listed.error().text();
  ASSERT_TRUE(shared.ok()) << shared.error().text();
  EXPECT_EQ(listed.value(), (OpenContentState{.saved_states = 2 * kMentions, .cut_short = true}));
  EXPECT_EQ(shared.value(), (OpenContentState{.saved_states = 2, .cut_short = true}));
  EXPECT_EQ(log.texts(support::LogLevel::Warn).size(), 1u);
}

std::string compressed(const std::string& text) {
  const cos::Bytes bytes = pdfkiln::testing::zlib_compress(pdfkiln::testing::bytes_of(text));
  return std::string(bytes.begin(), bytes.end());
}

// Long enough that its deflate data spans several blocks' worth of bytes.
std::string long_content() {
  std::string content;
  for (int i = 0; i < 400; ++i) content += std::to_string(i) + " 0 10 10 re f\n";
  return content;
}

// A stream of a page that cannot be read to its end: what the page leaves open is not
// known, and viewers stop drawing it there. Data that lacks only its checksum, or a
// hex digit of its own, is read whole, as viewers read it.
struct UnreadCase {
  const char* name;
  std::string body;  // the stream between "q" and "Q" streams of the page
  bool cut_short;
};

class ContentStateUnread : public ::testing::TestWithParam<UnreadCase> {};

TEST_P(ContentStateUnread, TellsAStreamThatCannotBeReadToItsEnd) {
  const std::string file = test::classic_pdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /Contents [4 0 R 5 0 R 6 0 R] >>",
      test::stream_body("q"),
      GetParam().body,
      test::stream_body("Q"),
  });
  const auto open = page_3_open_state(file);
  ASSERT_TRUE(open.ok()) << open.error().text();
  EXPECT_EQ(open.value().cut_short, GetParam().cut_short);
}

const UnreadCase kUnreadCases[] = {
    {"whole", test::stream_body(compressed(long_content()), "/Filter /FlateDecode"), false},
    {"flate_cut_short",
     test::stream_body(compressed(long_content()).substr(0, compressed(long_content()).size() / 2),
                       "/Filter /FlateDecode"),
     true},
    {"flate_without_checksum",
     test::stream_body(compressed(long_content()).substr(0, compressed(long_content()).size() - 4),
                       "/Filter /FlateDecode"),
     false},
    {"filter_unknown", test::stream_body("q Q", "/Filter /NoSuchDecode"), true},
    {"ascii85_damaged", test::stream_body("E?K6D{~>", "/Filter /ASCII85Decode"), true},
    {"hex_with_a_stray_byte", test::stream_body("71 20 51 x>", "/Filter /ASCIIHexDecode"), false},
    // Read as the continuation of the stream before it, as one piece.
    {"cut_after_an_open_string",
     test::stream_body(compressed("(open " + long_content()).substr(0, 40), "/Filter /FlateDecode"), true},
};

INSTANTIATE_TEST_SUITE_P(Streams, ContentStateUnread, ::testing::ValuesIn(kUnreadCases),
                         [](const ::testing::TestParamInfo<UnreadCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace pdfkiln::pdf
