/*
 * Checks cos::Document against small PDF files built in memory with PdfBuilder. The cases cover
 * classic and hybrid cross-reference sections, header offsets, startxref errors, loops through
 * /Prev and /XRefStm, generations across an update, repair of a misnumbered table, object streams
 * with good and faulty headers, reference loops, changed objects and the trailer, and loading
 * changed streams. DocumentTest::SetUp turns on every log level so that LogCapture can match exact
 * warning and debug texts. Most captures start after opening, so only messages from the later
 * reads are counted.
 */
#include "pdfkiln/src/cos/doc.h"

#include <gtest/gtest.h>

#include "pdfkiln/src/cos/path_read.h"
#include "pdfkiln/tests/log_levels.h"
#include "test_support/pdf_builder.h"
#include "pdfkiln/tests/test_doubles.h"
#include "support/src/log.h"

namespace pdfkiln::cos {
namespace {

using support::LogCapture;
using support::LogLevel;
using testing::CountingFile;
using testing::opened_document;
using testing::PdfBuilder;

// Catalog 1, pages 2, three pages 3 to 5.
void write_three_pages(PdfBuilder& pdf) {
  // Only objects are written here; each caller adds its own cross-reference section, so the same
  // objects serve classic, hybrid and object-stream files.
  pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>");
  for (int page = 3; page <= 5; ++page) pdf.object(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
}

std::vector<std::uint8_t> three_page_file() {
  PdfBuilder pdf;
  write_three_pages(pdf);
  // /Size 6 covers objects 0 to 5, which is why next_object_number reads 6 for this file.
  pdf.classic_section("/Size 6 /Root 1 0 R");
  return pdf.bytes();
}

std::uint64_t page_count(Document& document) {
  const Dictionary trailer = document.trailer();
  // Follows the trailer's /Root to the catalog, then its /Pages, then /Count; value() expects
  // every step to resolve.
  return get_u64_at_path(document, trailer, {"Root", "Pages", "Count"}).value();
}

// Bytes of a cross-reference stream entry list: each entry as three big-endian fields.
std::string entries(std::array<int, 3> widths, const std::vector<std::array<std::uint64_t, 3>>& rows) {
  std::string data;
  for (const auto& row : rows) {
    for (int field = 0; field < 3; ++field) {
      // Writes each field most significant byte first in widths[field] bytes, dropping higher
      // bits: with widths {1, 2, 1}, the row {1, 300, 0} gives the bytes 01, 01, 2C, 00.
      for (int byte = widths[field] - 1; byte >= 0; --byte) data += static_cast<char>(row[field] >> (8 * byte) & 0xFF);
    }
  }
  return data;
}

std::string stream_object(std::uint64_t number, const std::string& dictionary_entries, const std::string& data) {
  // /Length counts the data only; the newline written before endstream lies outside it.
  return fmt::format("{} 0 obj\n<< {} /Length {} >>\nstream\n{}\nendstream\nendobj\n", number, dictionary_entries,
                     data.size(), data);
}

class DocumentTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::log_every_level(); }
};

TEST_F(DocumentTest, OpensAClassicFileAndReadsItsObjects) {
  Document document = opened_document(three_page_file());
  EXPECT_EQ(document.header_offset(), 0u);
  EXPECT_EQ(document.version().major, 1);
  EXPECT_EQ(document.version().minor, 7);
  EXPECT_EQ(document.next_object_number(), 6u);
  EXPECT_TRUE(document.has_classic_table());
  EXPECT_FALSE(document.is_encrypted());
  EXPECT_EQ(page_count(document), 3u);
  EXPECT_EQ(*document.get_object({3, 0}).value().as_dictionary()->get("Type"), Object("Page"));
  // A number that no section lists reads as null rather than failing.
  EXPECT_TRUE(document.get_object({9, 0}).value().is_null());
}

TEST_F(DocumentTest, OffsetsCountFromTheHeader) {
  PdfBuilder pdf;
  write_three_pages(pdf);
  pdf.classic_section("/Size 6 /Root 1 0 R");
  // 300 bytes before the header shift every offset, so reading succeeds only if offsets are taken
  // relative to the header.
  pdf.prepend(std::string(300, 'j'));
  Document document = opened_document(pdf.bytes());
  EXPECT_EQ(document.header_offset(), 300u);
  EXPECT_EQ(page_count(document), 3u);
}

TEST_F(DocumentTest, AFileWithoutHeaderReadsAsVersionOneFour) {
  PdfBuilder pdf("");
  write_three_pages(pdf);
  // With no header the version reads as 1.4, and /Encrypt, even when it is null, marks the
  // document encrypted.
  pdf.classic_section("/Size 6 /Root 1 0 R /Encrypt null");
  Document document = opened_document(pdf.bytes());
  EXPECT_EQ(document.header_offset(), 0u);
  EXPECT_EQ(document.version().major, 1);
  EXPECT_EQ(document.version().minor, 4);
  EXPECT_TRUE(document.is_encrypted());
}

TEST_F(DocumentTest, StartxrefMustBeFollowedByAWholeNumber) {
  struct Case {
    std::string tail;
    std::string error_line;
  };
  // In the error lines, 14 and 12 equal the ten bytes of startxref and its newline plus the length
  // of the token read, 12.5 or -4; the empty file has no startxref at all.
  const std::vector<Case> cases = {
      {"", "test.pdf: Failed to find startxref."},
      {"startxref\n12.5\n%%EOF\n", "test.pdf:14 12.5\\n: expect integer to follow startxref"},
      {"startxref\n-4\n%%EOF\n", "test.pdf:12 -4\\n: expect integer to follow startxref"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.tail);
    LogCapture capture;
    const auto document = Document::from_bytes(std::vector<std::uint8_t>(row.tail.begin(), row.tail.end()), "test.pdf");
    ASSERT_FALSE(document.ok());
    EXPECT_EQ(document.error().find<IoError>()->kind, support::IoKind::InvalidData);
    // Each case logs exactly one error line, with the token's newline shown escaped.
    EXPECT_EQ(capture.texts(LogLevel::Error), std::vector<std::string>{row.error_line});
  }
}

TEST_F(DocumentTest, APrevChainThatLoopsIsRefused) {
  for (const std::string link : {"/Prev", "/XRefStm"}) {
    SCOPED_TRACE(link);
    PdfBuilder pdf;
    write_three_pages(pdf);
    // The older section names the newer one, whose offset is only known afterwards.
    const std::uint64_t older = pdf.classic_section("/Size 6 /Root 1 0 R " + link + " 0000000000");
    const std::uint64_t newer = pdf.classic_section(fmt::format("/Size 6 /Root 1 0 R /Prev {}", older));
    std::string text = pdf.text();
    // The search starts 40 bytes past the older section so that it skips earlier runs of ten zeros
    // near the section's start; the replacement is also ten digits, so no later offset moves.
    text.replace(text.find("0000000000", older + 40), 10, fmt::format("{:010}", newer));
    const auto document = Document::from_bytes(std::vector<std::uint8_t>(text.begin(), text.end()), "loop.pdf");
    ASSERT_FALSE(document.ok());
    EXPECT_EQ(document.error().find<IoError>()->kind, support::IoKind::InvalidData);
    // Either link kind closes the loop, and the error names the offset reached a second time,
    // which is the newer section's.
    EXPECT_EQ(document.error().text(), fmt::format("cross-reference sections lead back to offset {}", newer));
  }
}

TEST_F(DocumentTest, NewestSectionDecidesFreeAndOtherGenerations) {
  PdfBuilder pdf;
  write_three_pages(pdf);
  pdf.object(6, "(old six)");
  pdf.object(7, "(seven)");
  const std::uint64_t base = pdf.classic_section("/Size 8 /Root 1 0 R");
  // Object 7 is written again at generation 1; the update's table marks 6 free with generation 1
  // and lists 7 in use at generation 1.
  const std::uint64_t seven = pdf.object(7, "(seven, generation 1)", 1);
  const std::uint64_t update = pdf.raw(fmt::format(
      "xref\n6 2\n0000000000 00001 f \n{:010} 00001 n \ntrailer\n<< /Size 8 /Root 1 0 R /Prev {} >>\n", seven, base));
  pdf.raw(fmt::format("startxref\n{}\n%%EOF\n", update));
  Document document = opened_document(pdf.bytes());
  // The newest section marks 6 free, so the older (old six) is not returned.
  EXPECT_TRUE(document.get_object({6, 0}).value().is_null());
  // {7, 0} still reads the older text, while {7, 1} reads the new one.
  EXPECT_EQ(document.get_object({7, 0}).value(), Object::parens_string("seven"));
  EXPECT_EQ(document.get_object({7, 1}).value(), Object::parens_string("seven, generation 1"));
  // The second generation read replaced the first in the store.
  EXPECT_EQ(document.store().lookup({7, 0}), nullptr);
}

TEST_F(DocumentTest, RepairsATableNumberedOneTooLate) {
  PdfBuilder pdf;
  write_three_pages(pdf);
  std::string rows = "0000000000 65535 f \n";
  // Rows follow the objects already written, after one free-head row, but the subsection header
  // claims they start at 1 rather than 0, so every row is one number off.
  for (const auto& [number, entry] : pdf.pending()) rows += fmt::format("{:010} 00000 n \n", entry.first);
  const std::uint64_t table = pdf.raw("xref\n1 6\n" + rows + "trailer\n<< /Size 6 /Root 1 0 R >>\n");
  pdf.raw(fmt::format("startxref\n{}\n%%EOF\n", table));
  LogCapture capture;
  Document document = opened_document(pdf.bytes());
  // The table is taken as numbered from 0, with a single warning.
  EXPECT_EQ(capture.texts(LogLevel::Warn), std::vector<std::string>{"repaired off-by-one error in xref table"});
  EXPECT_EQ(page_count(document), 3u);
  EXPECT_EQ(document.next_object_number(), 8u);
}

// Where the cross-reference stream of a hybrid file leads with a /Prev of its own.
enum class StreamPrev { None, FirstTable, TableNamingIt };

struct HybridFile {
  std::vector<std::uint8_t> bytes;
  std::uint64_t table = 0;  // the newest section, which names the stream in /XRefStm
};

// Three pages and object 6 behind a first table; then object 6 anew, which only the
// cross-reference stream lists, and a table whose trailer names the stream in /XRefStm
// and the first table in /Prev.
HybridFile hybrid_file(StreamPrev stream_prev) {
  PdfBuilder pdf;
  write_three_pages(pdf);
  pdf.object(6, "(old)");
  const std::uint64_t base = pdf.classic_section("/Size 7 /Root 1 0 R");
  const std::uint64_t six = pdf.object(6, "(new)");
  const std::uint64_t stream_offset = pdf.here();
  // Built as a lambda so that its size can be measured before the real /Prev value is known.
  const auto xref_stream = [&](std::uint64_t prev) {
    // A ten-digit /Prev keeps the stream's length the same whatever offset it names, so the table
    // offset computed from a trial build with 0 stays right.
    const std::string prev_entry = stream_prev == StreamPrev::None ? "" : fmt::format(" /Prev {:010}", prev);
    // /Index [6 1] makes the stream list only object 6, at its new offset.
    return stream_object(7, "/Type /XRef /W [1 2 1] /Index [6 1] /Size 8" + prev_entry,
                         entries({1, 2, 1}, {{1, six, 0}}));
  };
  // The table follows the stream, whose /Prev takes ten digits whatever it names.
  const std::uint64_t table = stream_offset + xref_stream(0).size();
  pdf.raw(xref_stream(stream_prev == StreamPrev::TableNamingIt ? table : base));
  // The table lists only object 7, the stream itself; /Prev leads to the first table and /XRefStm
  // to the stream.
  pdf.raw(fmt::format("xref\n7 1\n{:010} 00000 n \ntrailer\n<< /Size 8 /Root 1 0 R /Prev {} /XRefStm {} >>\n",
                      stream_offset, base, stream_offset));
  pdf.raw(fmt::format("startxref\n{}\n%%EOF\n", table));
  return {pdf.bytes(), table};
}

TEST_F(DocumentTest, HybridFileReadsTheStreamBeforeThePreviousTable) {
  Document document = opened_document(hybrid_file(StreamPrev::None).bytes);
  // The three sections are the table, the stream it names, and the first table; object 6 reads as
  // (new) because the stream is consulted before the older table.
  EXPECT_EQ(document.sections().size(), 3u);
  EXPECT_EQ(document.get_object({6, 0}).value(), Object::parens_string("new"));
  EXPECT_EQ(page_count(document), 3u);
}

// A hybrid file whose stream names, in its own /Prev, the section the trailer's /Prev
// names too (a real tax form's): each section is read once. A stream whose /Prev leads
// back to the table that names it is a loop all the same.
TEST_F(DocumentTest, HybridStreamAndTableMayNameTheSameOlderSection) {
  Document document = opened_document(hybrid_file(StreamPrev::FirstTable).bytes);
  // The first table is named twice but counted as a single section.
  EXPECT_EQ(document.sections().size(), 3u);
  EXPECT_EQ(document.get_object({6, 0}).value(), Object::parens_string("new"));
  EXPECT_EQ(page_count(document), 3u);

  // The stream's /Prev names the very table that names it in /XRefStm, so the chain returns to the
  // newest section's offset.
  const HybridFile loop = hybrid_file(StreamPrev::TableNamingIt);
  const auto refused = Document::from_bytes(loop.bytes, "loop.pdf");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().find<IoError>()->kind, support::IoKind::InvalidData);
  EXPECT_EQ(refused.error().text(), fmt::format("cross-reference sections lead back to offset {}", loop.table));
}

// Objects 1 to 5 directly, object stream 10 holding 12 and 13, cross-reference stream 11.
struct ObjectStreamFile {
  std::vector<std::uint8_t> bytes;
};

ObjectStreamFile object_stream_file(const std::string& stream_entries, const std::string& content,
                                    std::vector<std::array<std::uint64_t, 3>> extra_rows = {}) {
  PdfBuilder pdf;
  write_three_pages(pdf);
  // The first row is the free head with generation 65535; the rows after it give objects 1 to 5
  // their offsets.
  std::vector<std::array<std::uint64_t, 3>> rows = {{0, 0, 65535}};
  for (const auto& [number, entry] : pdf.pending()) rows.push_back({1, entry.first, 0});
  const std::uint64_t stream10 = pdf.raw(stream_object(10, stream_entries, content));
  // Taken before writing, so that object 11's own row can point at itself.
  const std::uint64_t xref11 = pdf.here();
  rows.push_back({0, 0, 0});  // 6, free
  // Objects 7, 8 and 9 are free as well, which keeps the rows indexed by object number.
  for (int n = 7; n <= 9; ++n) rows.push_back({0, 0, 0});
  rows.push_back({1, stream10, 0});
  rows.push_back({1, xref11, 0});
  rows.push_back({2, 10, 0});  // 12
  rows.push_back({2, 10, 1});  // 13
  // Extra rows continue from object 14; /Size is the row count, 14 without extra rows.
  rows.insert(rows.end(), extra_rows.begin(), extra_rows.end());
  pdf.raw(stream_object(11, fmt::format("/Type /XRef /W [1 2 2] /Size {} /Root 1 0 R", rows.size()),
                        entries({1, 2, 2}, rows)));
  pdf.raw(fmt::format("startxref\n{}\n%%EOF\n", xref11));
  return {pdf.bytes()};
}

TEST_F(DocumentTest, OneReadOfAnObjectStreamCachesAllItsMembers) {
  const std::string content = "12 0 13 11 << /A 1 >> << /B 2 >>";
  // CountingFile counts reads through a shared counter, and the pointer to it is copied before the
  // file moves into the document.
  auto file = std::make_unique<CountingFile>(object_stream_file("/Type /ObjStm /N 2 /First 11", content).bytes);
  const auto reads = file->reads;
  Document document = Document::from_source(std::move(file), "objstm.pdf").value();
  EXPECT_FALSE(document.has_classic_table());
  EXPECT_EQ(document.next_object_number(), 14u);
  EXPECT_EQ(document.get_object({13, 0}).value(), Object(Dictionary{{"B", 2}}));
  const int reads_after_first = *reads;
  EXPECT_EQ(document.get_object({12, 0}).value(), Object(Dictionary{{"A", 1}}));
  // No read follows the first member's, so reading 13 also cached 12.
  EXPECT_EQ(*reads, reads_after_first);
  // Members of object streams have generation 0.
  EXPECT_TRUE(document.get_object({12, 1}).value().is_null());
  EXPECT_EQ(page_count(document), 3u);
}

TEST_F(DocumentTest, ObjectStreamMembersWrittenWithoutBlanksAreReadAtTheirOffsets) {
  // Read one after the other, "1234" and "5678" would run into one number and every
  // later member would be paired with the wrong object number.
  const std::string header = "12 0 13 4 14 8 15 12 16 20 17 25 18 28 19 32\n";
  // Header offsets 0, 4, 8, 12, 20, 25, 28 and 32 fall on 1234, 5678, [/A], <</B 2>>, 9 0 R, (s),
  // true and false; only the offsets separate the first two members and the last four.
  const std::string members = "12345678[/A]<</B 2>>9 0 R(s)truefalse";
  std::vector<std::array<std::uint64_t, 3>> rows;
  // Indexes 2 to 7 in stream 10 serve objects 14 to 19; 12 and 13 already have rows.
  for (std::uint64_t index = 2; index < 8; ++index) rows.push_back({2, 10, index});  // 14 to 19
  Document document = opened_document(
      object_stream_file(fmt::format("/Type /ObjStm /N 8 /First {}", header.size()), header + members, rows).bytes);
  // Captured after opening, so only warnings from the member reads count, and there must be none.
  LogCapture capture;
  const std::vector<Object> expected = {1234,
                                        5678,
                                        Array{"A"},
                                        Dictionary{{"B", 2}},
                                        IndirectId{9, 0},
                                        Object::parens_string("s"),
                                        Object::boolean(true),
                                        Object::boolean(false)};
  for (std::uint64_t k = 0; k < expected.size(); ++k)
    EXPECT_EQ(document.get_object({12 + k, 0}).value(), expected[k]) << "object " << 12 + k;
  EXPECT_TRUE(capture.texts(LogLevel::Warn).empty());
  EXPECT_EQ(page_count(document), 3u);
}

TEST_F(DocumentTest, ObjectStreamsWhoseOffsetsCannotBeUsedAreReadInSequenceAndPairWhatTheyCan) {
  struct Case {
    const char* name;
    const char* entries;
    const char* header;
  };
  // Each case spoils the header or its offsets in a different way; the content also ends with a
  // trailing 99 after the two dictionaries.
  const Case cases[] = {
      {"neither /N nor /First", "", "12 0 13 11 "},
      {"no /First", "/N 2", "12 0 13 11 "},
      {"/First no number", "/N 2 /First /Eleven", "12 0 13 11 "},
      {"/First beyond the data", "/N 2 /First 500", "12 0 13 11 "},
      {"/N more than the header holds", "/N 3 /First 11", "12 0 13 11 "},
      {"/N fewer than the header holds", "/N 1 /First 11", "12 0 13 11 "},
      {"an offset beyond the data", "/N 2 /First 12", "12 0 13 500 "},
      {"two members at one offset", "/N 2 /First 10", "12 0 13 0 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string content = std::string(c.header) + "<< /A 1 >> << /B 2 >> 99";
    Document document = opened_document(object_stream_file(std::string("/Type /ObjStm ") + c.entries, content).bytes);
    LogCapture capture;
    EXPECT_EQ(document.get_object({12, 0}).value(), Object(Dictionary{{"A", 1}}));
    const auto warnings = capture.texts(LogLevel::Warn);
    // Each case must warn exactly once, and after the sequential read the second member must still
    // pair with 13.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0].starts_with("header size doesn't match object count in <<"));
    EXPECT_EQ(document.get_object({13, 0}).value(), Object(Dictionary{{"B", 2}}));
  }
}

// Words in place of object numbers cost one warning however many there are, with the
// stream's dictionary written once.
TEST_F(DocumentTest, InvalidObjectNumbersOfAnObjectStreamAreToldInOneWarning) {
  std::string content = "12 0 13 11 << /A 1 >> << /B 2 >>";
  // The test expects the tally "(and 999 more)" even though 3000 words follow the members.
  for (int i = 0; i < 3000; ++i) content += " /x";
  Document document = opened_document(object_stream_file("/Type /ObjStm", content).bytes);
  LogCapture capture;
  (void)document.get_object({12, 0});
  const auto warnings = capture.texts(LogLevel::Warn);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].starts_with("invalid object number <<")) << warnings[0];
  EXPECT_NE(warnings[0].find("(and 999 more) in <<"), std::string::npos) << warnings[0];
}

TEST_F(DocumentTest, ObjectStreamsCannotNestOrNeedThemselves) {
  {
    // 14 is placed inside object stream 12, which itself is compressed.
    Document document = opened_document(object_stream_file("/Type /ObjStm", "12 0 (a)", {{2, 12, 0}}).bytes);
    LogCapture capture;
    // Nesting fails as invalid input, and the warning names both the member and the stream that
    // holds it.
    const auto nested = document.get_object({14, 0});
    ASSERT_FALSE(nested.ok());
    EXPECT_EQ(nested.error().find<IoError>()->kind, support::IoKind::InvalidInput);
    EXPECT_EQ(capture.texts(LogLevel::Warn),
              std::vector<std::string>{"compressed objects cannot be nested. 14 0 R 12 0 R"});
  }
  {
    // The filter of object stream 10 is object 13, which lies in object stream 10.
    Document document =
        opened_document(object_stream_file("/Type /ObjStm /Filter 13 0 R", "12 0 13 5 (a) /FlateDecode").bytes);
    // Decoding stream 10 needs its filter, object 13, which can be read only by decoding stream
    // 10, so the read must fail as invalid data.
    const auto looped = document.get_object({12, 0});
    ASSERT_FALSE(looped.ok());
    EXPECT_EQ(looped.error().find<IoError>()->kind, support::IoKind::InvalidData);
  }
  {
    // /Length depends on object 13 inside the same stream; only that the read ends is checked.
    Document document = opened_document(object_stream_file("/Type /ObjStm /Length 13 0 R", "12 0 13 5 (a) 20").bytes);
    (void)document.get_object({12, 0});  // ends, whatever the length then reads as
  }
}

TEST_F(DocumentTest, AReferenceLoopFailsWithTheLookupLimit) {
  PdfBuilder pdf;
  write_three_pages(pdf);
  // Object 6 is a reference to itself, so resolving it never reaches a direct object and stops at
  // the lookup limit.
  pdf.object(6, "6 0 R");
  pdf.classic_section("/Size 7 /Root 1 0 R");
  Document document = opened_document(pdf.bytes());
  const auto looped = document.resolve(IndirectId{6, 0});
  ASSERT_FALSE(looped.ok());
  EXPECT_EQ(looped.error().text(), "Exceeded indirect pointer limit.");
}

TEST_F(DocumentTest, ChangedObjectsAndTheTrailer) {
  Document document = opened_document(three_page_file());
  const Object page = document.get_object({3, 0}).value();
  // Storing a value equal to the one read is not a change.
  document.store_changed_object(page, {3, 0});
  EXPECT_FALSE(document.has_changes());

  Dictionary changed = *page.as_dictionary();
  changed.insert("Rotate", 90);
  // keep_first records the first differing value as the change.
  document.store_changed_object_keep_first(changed, {3, 0});
  EXPECT_TRUE(document.has_changes());
  Dictionary second = changed;
  second.insert("Rotate", 180);
  {
    LogCapture capture;
    // Repeating the same value is silent; a different second value is refused, with a debug line
    // naming both values.
    document.store_changed_object_keep_first(changed, {3, 0});
    EXPECT_TRUE(capture.texts(LogLevel::Debug).empty());
    document.store_changed_object_keep_first(second, {3, 0});
    EXPECT_EQ(capture.texts(LogLevel::Debug),
              std::vector<std::string>{"Ignoring second attempt to update 3 0 R with " + Object(second).text() +
                                       ".  Keeping the value first updated: " + Object(changed).text() + "."});
  }
  EXPECT_EQ(document.get_object({3, 0}).value(), Object(changed));
  // store_changed_object replaces even a value kept by keep_first.
  document.store_changed_object(second, {3, 0});
  EXPECT_EQ(document.get_object({3, 0}).value(), Object(second));

  const Dictionary original = document.trailer();
  document.set_trailer(original);
  EXPECT_FALSE(document.trailer_changed());
  Dictionary other = original;
  other.insert("Info", IndirectId{9, 0});
  document.set_trailer(other);
  // Setting the original trailer back after a different one still counts as changed; only the
  // first call, with an unchanged value, left it false.
  document.set_trailer(original);
  EXPECT_TRUE(document.trailer_changed());

  // /Size 6 makes 6 the first new number, and each call then advances by one.
  EXPECT_EQ(document.new_object_number(), 6u);
  EXPECT_EQ(document.new_object_number(), 7u);
}

TEST_F(DocumentTest, ChangedStreamsAreLoadedIntoMemory) {
  PdfBuilder pdf;
  write_three_pages(pdf);
  // /Length is indirect, with object 7 giving 5, so HELLO is read from the file only when needed.
  pdf.object(6, "<< /Length 7 0 R >>\nstream\nHELLO\nendstream");
  pdf.object(7, "5");
  pdf.classic_section("/Size 8 /Root 1 0 R");
  Document document = opened_document(pdf.bytes());
  Object stream = document.get_object({6, 0}).value();
  // The stream as read still refers to the file rather than memory.
  ASSERT_FALSE(stream.as_stream()->in_memory());
  // Adding /Filter changes only the dictionary; the loaded bytes are still the raw HELLO.
  stream.as_stream()->dictionary.insert("Filter", "FlateDecode");
  document.store_changed_object(stream, {6, 0});
  ASSERT_TRUE(document.load_changed_streams_into_memory().ok());
  const Object loaded = document.get_object({6, 0}).value();
  ASSERT_TRUE(loaded.as_stream()->in_memory());
  EXPECT_EQ(std::get<InMemory>(loaded.as_stream()->source).bytes, (Bytes{'H', 'E', 'L', 'L', 'O'}));
  // Loading into memory keeps 6 marked as changed.
  EXPECT_TRUE(document.store().is_changed(6));
  EXPECT_TRUE(document.file_box().is_full());
}

}  // namespace
}  // namespace pdfkiln::cos
