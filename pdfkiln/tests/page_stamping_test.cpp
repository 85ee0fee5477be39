/*
 * Checks that text stamped onto every page of a three-page file survives saving and can still be
 * read by outside tools. A helper copies each page's resources onto the page, adds a Helvetica
 * font as /NbF1, and wraps the existing content in q … Q before appending a positioned text block.
 * The test walks the page tree, stamps each page from the callback, and saves. It then runs qpdf
 * --check and pdftotext on each page of the result. SetUp creates a fresh temporary folder for
 * every test and TearDown removes it.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "pdfkiln/src/cos/save.h"
#include "pdfkiln/src/pdf/page_content.h"
#include "pdfkiln/src/pdf/page_tree.h"
#include "pdfkiln/src/pdf/text_block.h"
#include "test_support/page_fixture.h"
#include "support/src/random_text.h"

namespace pdfkiln::pdf {
namespace {

using cos::Dictionary;
using cos::Document;
using cos::IndirectId;
using cos::Object;

// Result of one shell command: status is -1 when the pipe could not be opened, otherwise what
// pclose returned; output holds stdout and stderr together.
struct ToolRun {
  int status;
  std::string output;
};

ToolRun run(const std::string& command) {
  ToolRun result{-1, {}};
  // Appending 2>&1 puts the tool's error messages into output, so a failing assertion can print
  // them.
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  std::array<char, 4096> buffer;
  std::size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.output.append(buffer.data(), n);
  // pclose returns the child's wait status rather than the bare exit code, but it is still zero
  // exactly when the command succeeded.
  result.status = pclose(pipe);
  return result;
}

// The resolved dictionary under a key, or an empty one.
Result<Dictionary> dictionary_value(Document& document, const Object& value) {
  // A failed resolution is passed on through TRY; only a successful one reaches the dictionary
  // check.
  const Object resolved = TRY(document.resolve(value));
  // Anything that is not a dictionary, a null included, gives an empty Dictionary, so callers can
  // insert into the result without checking first.
  return resolved.as_dictionary() ? *resolved.as_dictionary() : Dictionary{};
}

// Adds the font as /NbF1 to the page's own copy of its (possibly inherited) resources
// and the text centred at the bottom of the displayed page, after the existing content.
Result<void> stamp_page(Document& document, PageStack& stack, IndirectId font, std::string_view text,
                        ContentArrayClaims& claims) {
  const Object inherited = page_attribute(stack, "Resources");
  Dictionary resources = TRY(dictionary_value(document, inherited));
  const Object* old_fonts = resources.get("Font");
  // A page whose resources have no /Font entry passes an empty Object here, which resolves to an
  // empty font dictionary.
  Dictionary fonts = TRY(dictionary_value(document, old_fonts ? *old_fonts : Object()));
  fonts.insert("NbF1", font);
  resources.insert("Font", std::move(fonts));
  // stack.back() is the page itself, so the edited copy lands on the page and any ancestor node it
  // was inherited from stays as it was for other pages.
  stack.back().insert("Resources", std::move(resources));

  const StandardFontMetrics metrics = standard_font_metrics("Helvetica").value();
  VectorSink block;
  const BlockSize size = TRY(write_text_block(text, "NbF1", metrics, 12, 12, TextAlignment::Center, block));
  const UprightPage page = TRY(page_upright(document, stack));
  const Matrix placement = TRY(text_block_matrix(page, size, false, TextAlignment::Center, 36, 12));
  VectorSink suffix;
  // The leading Q closes the q placed before the old content, so any state that content leaves
  // behind cannot move the stamp; a new q … Q then holds the placement matrix (cm) and the text.
  TRY(suffix.write("Q\nq\n"));
  TRY(placement.write_operands(suffix));
  TRY(suffix.write(" cm\n"));
  TRY(suffix.write(block.bytes()));
  TRY(suffix.write("Q\n"));
  // This q goes before the page's existing content and pairs with the first Q of the suffix.
  const std::string prefix = "q\n";
  return append_page_content(document, std::span(reinterpret_cast<const std::uint8_t*>(prefix.data()), prefix.size()),
                             stack, suffix.bytes(), claims);
}

class PageStamping : public ::testing::Test {
 protected:
  void SetUp() override {
    // A random suffix keeps folders of separate test runs apart.
    folder_ = std::filesystem::temp_directory_path() / ("pdfkiln-stamp-" + support::random_lowercase_alnum(10));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path folder_;
};

TEST_F(PageStamping, TextAfterTheContentOfEveryPageSurvivesSaving) {
  const std::filesystem::path path = folder_ / "three pages.pdf";
  test::write_file(path, test::three_page_pdf());
  {
    Document document = Document::open(path).value();
    // A fresh object number is taken and the font stored before the walk, so every page's
    // resources refer to one shared font object.
    const IndirectId font{document.new_object_number(), 0};
    document.store_changed_object(Dictionary{{"Type", "Font"}, {"Subtype", "Type1"}, {"BaseFont", "Helvetica"}}, font);
    const Object catalog = document.resolve(*document.trailer().get("Root")).value();
    PageStack stack;
    // The same claims object is passed to the stamping of every page in this walk.
    ContentArrayClaims claims;
    int pages = 0;
    const auto walked = walk_page_tree(document, *catalog.as_dictionary()->get("Pages"), stack,
                                       cos::PathOptions::defaults(), [&](Document& doc, PageStack& nodes) {
                                         ++pages;
                                         return stamp_page(doc, nodes, font, "TEST-0001", claims);
                                       });
    ASSERT_TRUE(walked.ok()) << walked.error().text();
    EXPECT_EQ(pages, 3);
    const std::string separator = "\n";
    const auto saved = cos::save(
        document, std::span(reinterpret_cast<const std::uint8_t*>(separator.data()), separator.size()));
    ASSERT_TRUE(saved.ok()) << saved.error().text();
  }

  // The path is single-quoted because the file name contains a space; qpdf --check exits 0 only
  // when it finds no structural errors.
  const ToolRun check = run("qpdf --check '" + path.string() + "'");
  EXPECT_EQ(check.status, 0) << check.output;
  for (int page = 1; page <= 3; ++page) {
    // -f and -l limit extraction to one page, and - sends the text to stdout so it is captured.
    const ToolRun text =
        run("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + path.string() + "' -");
    EXPECT_EQ(text.status, 0) << text.output;
    EXPECT_NE(text.output.find("TEST-0001"), std::string::npos) << "page " << page << ": " << text.output;
    // The original page text must still be present, which shows the stamp was added after the
    // content rather than replacing it.
    EXPECT_NE(text.output.find("Original page " + std::to_string(page)), std::string::npos) << text.output;
  }
}

}  // namespace
}  // namespace pdfkiln::pdf
