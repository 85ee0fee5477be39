// Opening whole files: fixtures rewritten by qpdf, and object streams as some writers pack them.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "pdfkiln/src/cos/doc.h"
#include "pdfkiln/src/cos/path_read.h"
#include "test_support/pdf_builder.h"

namespace pdfkiln::cos {
namespace {

namespace fs = std::filesystem;

// Runs command through popen and gathers its standard output 256 bytes at a time; if the pipe
// cannot be opened it returns an empty string, and the command's exit status is not looked at.
std::string run(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  pclose(pipe);
  return output;
}

// Reads every object the sections know, under the generation they give it.
void resolve_every_object(Document& document) {
  // Numbers run from 1 up to but not including next_object_number; for each, the first section
  // that knows the number supplies the generation, and an answer other than Offset leaves
  // generation 0.
  for (std::uint64_t number = 1; number < document.next_object_number(); ++number) {
    std::uint32_t generation = 0;
    for (const auto& section : document.sections()) {
      const XrefLookup answer = section->lookup(number);
      if (std::holds_alternative<xref::NotFound>(answer)) continue;
      if (const auto* offset = std::get_if<xref::Offset>(&answer)) generation = offset->generation;
      break;
    }
    // Only success is required: an object that reads as null still passes.
    const auto object = document.get_object({number, generation});
    ASSERT_TRUE(object.ok()) << number << ": " << object.error().text();
  }
}

class QpdfFixtures : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps concurrent test runs apart; TearDown removes the whole folder.
    folder_ = fs::temp_directory_path() / ("pdfkiln-fixtures-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    testing::PdfBuilder pdf;
    pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 >>");
    // All four pages share content stream 7, so the source holds objects 1 to 7 and declares /Size
    // 8.
    for (int page = 3; page <= 6; ++page)
      pdf.object(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 7 0 R >>");
    pdf.object(7, "<< /Length 8 >>\nstream\n0 0 m S\n\nendstream");
    pdf.classic_section("/Size 8 /Root 1 0 R");
    const fs::path source = folder_ / "source.pdf";
    std::ofstream(source, std::ios::binary) << pdf.text();
    classic_ = folder_ / "classic.pdf";
    streams_ = folder_ / "streams.pdf";
    junk_ = folder_ / "junk.pdf";
    // qpdf rewrites the same source once with a classic table and once with object streams; junk
    // then copies the classic file behind 300 '#' bytes.
    run("qpdf --object-streams=disable " + source.string() + " " + classic_.string());
    run("qpdf --object-streams=generate " + source.string() + " " + streams_.string());
    std::ofstream(junk_, std::ios::binary) << std::string(300, '#') << std::ifstream(classic_, std::ios::binary).rdbuf();
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path folder_, classic_, streams_, junk_;
};

TEST_F(QpdfFixtures, EveryFormOpensWithTheSamePages) {
  for (const fs::path& path : {classic_, streams_, junk_}) {
    SCOPED_TRACE(path.filename().string());
    auto opened = Document::open(path);
    ASSERT_TRUE(opened.ok()) << opened.error().text();
    Document document = std::move(opened).value();
    resolve_every_object(document);
    // The expected count comes from qpdf reading the classic copy, so all three forms are compared
    // with one outside answer.
    const std::uint64_t expected = std::stoull(run("qpdf --show-npages " + classic_.string()));
    EXPECT_EQ(get_u64_at_path(document, Dictionary(document.trailer()), {"Root", "Pages", "Count"}).value(), expected);
    // Only the object-stream form lacks a classic table, and only the junk form has its header 300
    // bytes in.
    EXPECT_EQ(document.has_classic_table(), path != streams_);
    EXPECT_EQ(document.header_offset(), path == junk_ ? 300u : 0u);
  }
}

// An object stream whose writer put "1234" and "5678" side by side: each member ends
// where the next begins, and every later member keeps its own number.
TEST(ObjectStreams, MembersWrittenWithoutBlanksKeepTheirNumbers) {
  // The pairs are (7,0), (8,4), (9,9) and (10,18): 1234 at 0, 5678 at 4, (orig-3) at 9 after the
  // newline at 8, and (orig-4) at 18.
  const std::string header = "7 0 8 4 9 9 10 18\n";
  const std::string members = "12345678\n(orig-3)\n(orig-4)\n";
  testing::PdfBuilder pdf("%PDF-1.5\n");
  std::vector<std::uint64_t> offsets(6);
  // /First is the header length, so member offsets count from the first byte after it; /Length
  // covers header and members but not the newline before endstream.
  offsets[1] = pdf.object(1, fmt::format("<< /Type /ObjStm /N 4 /First {} /Length {} >>\nstream\n{}{}\nendstream",
                                         header.size(), header.size() + members.size(), header, members));
  offsets[2] = pdf.object(2, "<< /Type /Catalog /Pages 3 0 R /Members [7 0 R 8 0 R 9 0 R 10 0 R] >>");
  offsets[3] = pdf.object(3, "<< /Type /Pages /Kids [4 0 R] /Count 1 >>");
  offsets[4] = pdf.object(4, "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 612 792] >>");
  // The cross-reference stream's own offset is taken before it is written, so its row for object 5
  // can point at itself.
  offsets[5] = pdf.here();
  // Rows of /W [1 2 1]: the free head, objects 1 to 5 in the file, 6 free, 7 to 10 in
  // the object stream 1 at indexes 0 to 3.
  std::string rows = {0, 0, 0, 0};
  // Each row is type 1, then a two-byte big-endian offset, then generation 0, so every offset must
  // stay below 65536.
  for (std::size_t number = 1; number <= 5; ++number)
    rows += {1, static_cast<char>(offsets[number] >> 8), static_cast<char>(offsets[number] & 0xFF), 0};
  rows += {0, 0, 0, 0};
  // Type 2 rows give object stream 1 as the two bytes 0 and 1, followed by the member index; the
  // 11 rows match /Size 11.
  for (char index = 0; index < 4; ++index) rows += {2, 0, 1, index};
  pdf.object(5, fmt::format("<< /Type /XRef /W [1 2 1] /Size 11 /Root 2 0 R /Length {} >>\nstream\n{}\nendstream",
                            rows.size(), rows));
  pdf.raw(fmt::format("startxref\n{}\n%%EOF\n", offsets[5]));

  Document document = testing::opened_document(pdf.bytes());
  EXPECT_EQ(document.get_object({7, 0}).value(), Object(1234));
  EXPECT_EQ(document.get_object({8, 0}).value(), Object(5678));
  EXPECT_EQ(document.get_object({9, 0}).value(), Object::parens_string("orig-3"));
  EXPECT_EQ(document.get_object({10, 0}).value(), Object::parens_string("orig-4"));
  EXPECT_EQ(get_u64_at_path(document, Dictionary(document.trailer()), {"Root", "Pages", "Count"}).value(), 1u);
}

}  // namespace
}  // namespace pdfkiln::cos
