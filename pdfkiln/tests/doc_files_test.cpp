// Opening real files: fixtures rewritten by qpdf, and the corpus of real-world PDFs.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pdfkiln/src/cos/doc.h"
#include "pdfkiln/src/cos/path_read.h"
#include "pdfkiln/tests/pdf_builder.h"

namespace pdfkiln::cos {
namespace {

namespace fs = std::filesystem;

std::string run(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  pclose(pipe);
  return output;
}

std::vector<std::uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Reads every object the sections know, under the generation they give it.
void resolve_every_object(Document& document) {
  for (std::uint64_t number = 1; number < document.next_object_number(); ++number) {
    std::uint32_t generation = 0;
    for (const auto& section : document.sections()) {
      const XrefLookup answer = section->lookup(number);
      if (std::holds_alternative<xref::NotFound>(answer)) continue;
      if (const auto* offset = std::get_if<xref::Offset>(&answer)) generation = offset->generation;
      break;
    }
    const auto object = document.get_object({number, generation});
    ASSERT_TRUE(object.ok()) << number << ": " << object.error().text();
  }
}

class QpdfFixtures : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("pdfkiln-fixtures-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    testing::PdfBuilder pdf;
    pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 >>");
    for (int page = 3; page <= 6; ++page)
      pdf.object(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 7 0 R >>");
    pdf.object(7, "<< /Length 8 >>\nstream\n0 0 m S\n\nendstream");
    pdf.classic_section("/Size 8 /Root 1 0 R");
    const fs::path source = folder_ / "source.pdf";
    std::ofstream(source, std::ios::binary) << pdf.text();
    classic_ = folder_ / "classic.pdf";
    streams_ = folder_ / "streams.pdf";
    junk_ = folder_ / "junk.pdf";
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
    const std::uint64_t expected = std::stoull(run("qpdf --show-npages " + classic_.string()));
    EXPECT_EQ(get_u64_at_path(document, Dictionary(document.trailer()), {"Root", "Pages", "Count"}).value(), expected);
    EXPECT_EQ(document.has_classic_table(), path != streams_);
    EXPECT_EQ(document.header_offset(), path == junk_ ? 300u : 0u);
  }
}

// An object stream whose writer put "1234" and "5678" side by side: each member ends
// where the next begins, and every later member keeps its own number.
TEST(Corpus, ObjectStreamMembersWrittenWithoutBlanksKeepTheirNumbers) {
  const fs::path file = fs::path(NUMBRELL_CORPUS_DIR) / "files" / "qpdf__qtest__qpdf__no-space-compressed-object.pdf";
  Document document = Document::from_bytes(read_file(file), file).value();
  EXPECT_EQ(document.get_object({7, 0}).value(), Object(1234));
  EXPECT_EQ(document.get_object({8, 0}).value(), Object(5678));
  EXPECT_EQ(document.get_object({9, 0}).value(), Object::parens_string("orig-3"));
  EXPECT_EQ(document.get_object({10, 0}).value(), Object::parens_string("orig-4"));
  EXPECT_EQ(get_u64_at_path(document, Dictionary(document.trailer()), {"Root", "Pages", "Count"}).value(), 1u);
}

// Every file of the corpus opens or fails with an error; where qpdf finds the file
// clean, the page count agrees with its own.
TEST(Corpus, EveryFileOpensAndCleanOnesCountTheirPages) {
  const fs::path corpus = NUMBRELL_CORPUS_DIR;
  std::ifstream manifest(corpus / "manifest.tsv");
  ASSERT_TRUE(manifest) << "no corpus manifest";
  std::string line;
  std::getline(manifest, line);
  int compared = 0;
  while (std::getline(manifest, line)) {
    std::istringstream fields(line);
    std::string file, bytes, check, encrypted, pages;
    std::getline(fields, file, '\t');
    std::getline(fields, bytes, '\t');
    std::getline(fields, check, '\t');
    std::getline(fields, encrypted, '\t');
    std::getline(fields, pages, '\t');
    SCOPED_TRACE(file);
    auto opened = Document::from_bytes(read_file(corpus / "files" / file), file);
    if (!opened.ok()) {
      // Only damaged files may fail, and two clean ones: table rows with text after them
      // (qpdf rebuilds the table, we do not), and a cross-reference stream with the TIFF
      // predictor, which is not implemented.
      if (check == "0") {
        EXPECT_TRUE(file == "qpdf__qtest__qpdf__bad-xref.pdf" || file == "qpdf__qtest__qpdf__tiff-predictor.pdf")
            << opened.error().text();
      }
      continue;
    }
    Document document = std::move(opened).value();
    EXPECT_EQ(document.is_encrypted(), encrypted == "1");
    // Reading every object either works or fails with an error; it never stops the test.
    for (std::uint64_t number = 1; number < std::min<std::uint64_t>(document.next_object_number(), 100000); ++number)
      (void)document.get_object({number, 0});
    // Encrypted object streams cannot be read: nothing here decrypts.
    if (check != "0" || pages == "-" || encrypted == "1") continue;
    const auto count = get_u64_at_path(document, Dictionary(document.trailer()), {"Root", "Pages", "Count"});
    ASSERT_TRUE(count.ok()) << count.error().text();
    EXPECT_EQ(count.value(), std::stoull(pages));
    ++compared;
  }
  EXPECT_GT(compared, 100);
}

}  // namespace
}  // namespace pdfkiln::cos
