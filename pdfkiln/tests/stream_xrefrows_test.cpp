// Cutting decoded cross-reference stream data into rows, on fixtures and on a file
// that qpdf wrote with object streams.
#include "pdfkiln/src/cos/stream_xrefrows.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "pdfkiln/src/cos/stream.h"
#include "test_support/filter_fixtures.h"
#include "test_support/page_fixture.h"
#include "support/src/log.h"

namespace pdfkiln::cos {
namespace {

using support::LogCapture;
using support::LogLevel;

// Rows of 4 bytes: a one-byte type, a two-byte big-endian field and a one-byte field.
constexpr std::array<std::uint8_t, 3> kWidths{1, 2, 1};

// Puts field2's high byte first; for example row(2, 7, 3) is {2, 0, 7, 3}.
Bytes row(std::uint8_t type, std::uint16_t field2, std::uint8_t field3) {
  return Bytes{type, static_cast<std::uint8_t>(field2 >> 8), static_cast<std::uint8_t>(field2), field3};
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

TEST(XrefStreamRows, SameFirstNumberKeepsTheLaterSubsection) {
  // Subsection {5,2} takes the first two rows and {5,1} takes the third. Both start at 5, so the
  // map keeps one entry, holding only the later subsection's bytes.
  const Bytes data = concat({row(1, 10, 0), row(1, 20, 0), row(2, 7, 3)});
  SliceReader reader(data);
  LogCapture log;
  const XrefStreamRows rows = read_xref_stream_rows(reader, {{5, 2}, {5, 1}}, kWidths);
  EXPECT_EQ(rows.widths, kWidths);
  ASSERT_EQ(rows.subsections.size(), 1u);
  EXPECT_EQ(rows.subsections.at(5), row(2, 7, 3));
  // All 12 bytes are used, so no warning about short or leftover data is logged.
  EXPECT_TRUE(log.records().empty());
}

TEST(XrefStreamRows, ShortDataKeepsCompleteRowsAndSurplusIsCounted) {
  {
    const Bytes data = concat({row(1, 10, 0), row(1, 20, 0), Bytes{1, 0}});
    SliceReader reader(data);
    LogCapture log;
    // Subsection 0 asks for 12 bytes but the data has 8 plus a 2-byte partial row, so only the two
    // whole rows are kept. Subsection 10 gets nothing, and each short subsection logs its own
    // warning.
    const XrefStreamRows rows = read_xref_stream_rows(reader, {{0, 3}, {10, 1}}, kWidths);
    EXPECT_EQ(rows.subsections.at(0), concat({row(1, 10, 0), row(1, 20, 0)}));
    EXPECT_TRUE(rows.subsections.at(10).empty());
    EXPECT_EQ(log.texts(LogLevel::Warn),
              (std::vector<std::string>{"/XRefStm stream was shorter than expected: failed to fill whole buffer",
                                        "/XRefStm stream was shorter than expected: failed to fill whole buffer"}));
    EXPECT_EQ(log.records().at(0).target, "pdfkiln::cos::xreftable");
  }
  {
    // One 4-byte row is requested, and the 5000 bytes after it are reported as a count, not read
    // into a row.
    const Bytes data = concat({row(1, 10, 0), Bytes(5000, 0)});
    SliceReader reader(data);
    LogCapture log;
    (void)read_xref_stream_rows(reader, {{0, 1}}, kWidths);
    EXPECT_EQ(log.texts(LogLevel::Warn), std::vector<std::string>{"5000 bytes left unread in /XRefStm"});
  }
}

TEST(XrefStreamRows, PaethRowEndsTheDataAndKeepsTheRowsBeforeIt) {
  // Predictor rows of four columns: one Up row, then a Paeth row.
  const Bytes encoded = testing::zlib_compress(concat({Bytes{2}, row(1, 10, 0), Bytes{4}, row(1, 20, 0)}));
  const Stream stream{Dictionary{{"Length", Object::from_u64(encoded.size())},
                                 {"Filter", "FlateDecode"},
                                 {"DecodeParms", Dictionary{{"Predictor", 12}, {"Columns", 4}}}},
                      InMemory{encoded}};
  NullResolver resolver;
  const FilterList filters = read_filter_list(stream.dictionary, resolver).value();
  auto window = StreamWindow::open(stream.source, nullptr, encoded.size()).value();
  LogCapture log;
  XrefStreamRows rows;
  const auto done = decode_stream(filters, window, [&](Reader& decoded) -> Result<void> {
    rows = read_xref_stream_rows(decoded, {{0, 2}}, kWidths);
    return {};
  });
  ASSERT_TRUE(done.ok());
  EXPECT_EQ(rows.subsections.at(0), row(1, 10, 0));
  // The reason after the colon is empty here, unlike the short-data warnings.
  EXPECT_EQ(log.texts(LogLevel::Warn), std::vector<std::string>{"/XRefStm stream was shorter than expected: "});
}

// ---- A cross-reference stream written by qpdf ----

std::uint64_t number_after(const std::string& text, const std::string& pattern) {
  std::smatch match;
  // Returns 0 when the pattern is not found, and group 1 must hold digits for stoull.
  if (!std::regex_search(text, match, std::regex(pattern))) return 0;
  return std::stoull(match[1]);
}

// The entries of the decoded rows in the form that `qpdf --show-xref` prints.
std::string show_rows(const XrefStreamRows& rows) {
  std::ostringstream out;
  // For widths {1,2,1} one entry is 4 bytes.
  const std::size_t width = std::size_t{rows.widths[0]} + rows.widths[1] + rows.widths[2];
  for (const auto& [first, bytes] : rows.subsections) {
    // A partial row at the end of a subsection is skipped.
    for (std::size_t at = 0; at + width <= bytes.size(); at += width) {
      std::array<std::uint64_t, 3> fields{};
      std::size_t byte = at;
      for (std::size_t f = 0; f < 3; ++f)
        for (std::uint8_t i = 0; i < rows.widths[f]; ++i) fields[f] = fields[f] << 8 | bytes[byte++];
      // A subsection starting at object 5 gives its third row the object number 7.
      const std::uint64_t object = first + (at / width);
      // Type 1 rows print field 3 as the generation and field 2 as the offset. Type 2 rows print
      // the stream number and the index, and rows of any other type print nothing.
      if (fields[0] == 1) out << object << "/" << fields[2] << ": uncompressed; offset = " << fields[1] << "\n";
      if (fields[0] == 2)
        out << object << "/0: compressed; stream = " << fields[1] << ", index = " << fields[2] << "\n";
    }
  }
  return out.str();
}

TEST(XrefStreamRows, DecodesTheCrossReferenceStreamOfQpdfWithPredictor12) {
  // Thirty pages give qpdf dozens of objects to pack, and a table of rows worth predicting.
  const std::string source = ::testing::TempDir() + "xrefrows-thirty-pages.pdf";
  pdfkiln::test::write_file(source, pdfkiln::test::numbered_pages_pdf(30));
  const std::string path = ::testing::TempDir() + "xrefrows-object-streams.pdf";
  // Needs the qpdf command to be available. The file it rewrites with object streams is what the
  // decoded rows are compared against.
  testing::run("qpdf --object-streams=generate '" + source + "' '" + path + "'");
  const Bytes file_bytes = testing::read_file(path);
  ASSERT_FALSE(file_bytes.empty());
  const std::string text(file_bytes.begin(), file_bytes.end());

  // The dictionary's values are read by pattern: parsing is not what is under test.
  const std::uint64_t start = number_after(text.substr(text.rfind("startxref")), R"(startxref\s+(\d+))");
  // This finds the first "stream" after the first ">>" following that offset, which is the keyword
  // after the dictionary. dictionary_text runs from the object's start up to it.
  const std::size_t stream_keyword = text.find("stream", text.find(">>", start));
  const std::string dictionary_text = text.substr(start, stream_keyword - start);
  ASSERT_NE(dictionary_text.find("/Predictor 12"), std::string::npos) << dictionary_text;
  std::smatch w;
  ASSERT_TRUE(std::regex_search(dictionary_text, w, std::regex(R"(/W \[ (\d) (\d) (\d) \])")));
  const std::array<std::uint8_t, 3> widths{static_cast<std::uint8_t>(std::stoi(w[1])),
                                           static_cast<std::uint8_t>(std::stoi(w[2])),
                                           static_cast<std::uint8_t>(std::stoi(w[3]))};
  const Dictionary dictionary{
      {"Length", Object::from_u64(number_after(dictionary_text, R"(/Length (\d+))"))},
      {"Filter", "FlateDecode"},
      {"DecodeParms", Dictionary{{"Predictor", 12},
                                 {"Columns", Object::from_u64(number_after(dictionary_text, R"(/Columns (\d+))"))}}}};
  const std::uint64_t size = number_after(dictionary_text, R"(/Size (\d+))");

  SliceReader file(file_bytes);
  // Assumes the keyword is followed by a single line feed, so the data begins seven bytes after
  // the keyword.
  const StreamSource data_source = FileSource{stream_keyword + std::string_view("stream\n").size()};
  NullResolver resolver;
  const FilterList filters = read_filter_list(dictionary, resolver).value();
  auto window = StreamWindow::open(data_source, &file, stream_length(dictionary, resolver)).value();
  LogCapture log;
  XrefStreamRows rows;
  const auto done = decode_stream(filters, window, [&](Reader& decoded) -> Result<void> {
    // Treats the stream as one subsection covering objects 0 to Size−1.
    rows = read_xref_stream_rows(decoded, {{0, size}}, widths);
    return {};
  });
  ASSERT_TRUE(done.ok()) << done.error().text();
  // An empty log means the rows filled the subsection exactly, with neither short data nor
  // leftover bytes.
  EXPECT_TRUE(log.records().empty());
  EXPECT_EQ(rows.subsections.at(0).size(), size * (widths[0] + widths[1] + widths[2]));

  std::string expected = testing::run("qpdf --show-xref '" + path + "'");
  EXPECT_EQ(show_rows(rows), expected);
}

}  // namespace
}  // namespace pdfkiln::cos
