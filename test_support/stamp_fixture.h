#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "test_support/scratch.h"
#include "test_support/page_fixture.h"

// Small PDFs written byte by byte for the stamping tests, and the real tools that
// check what we write.
namespace pagemill::server::testing {

using test_support::read_file;
using test_support::ScratchFolder;
using test_support::write_file;

// Objects numbered from 1 in the order added, a classic cross-reference table and a
// trailer naming object `root` as the catalog.
class PdfBuilder {
 public:
  int reserve() {
    bodies_.emplace_back();
    return static_cast<int>(bodies_.size());
  }
  void set(int number, std::string body) { bodies_[static_cast<std::size_t>(number - 1)] = std::move(body); }
  int add(std::string body) {
    const int number = reserve();
    set(number, std::move(body));
    return number;
  }
  int add_stream(const std::string& dictionary_entries, const std::string& data) {
    return add(fmt::format("<< {} /Length {} >>\nstream\n{}\nendstream", dictionary_entries, data.size(), data));
  }

  // `row_end` ends every row of the table, as pdfkiln::test::classic_pdf_file says.
  std::string build(int root, const std::string& trailer_entries = "", const std::string& row_end = " \n") const {
    return pdfkiln::test::classic_pdf_file("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n", bodies_,
                                           fmt::format("/Root {} 0 R {}", root, trailer_entries), row_end);
  }

 private:
  std::vector<std::string> bodies_;
};

struct PageSpec {
  std::string media_box = "[0 0 612 792]";  // empty: inherited from the Pages node
  std::string extra;                         // further page entries, e.g. "/Rotate 90"
};

struct DocumentSpec {
  std::vector<PageSpec> pages;
  std::string pages_node_extra;      // entries of the root Pages node
  bool contents_as_array = false;    // each page's Contents an array of two streams
  bool resources_on_pages_node = false;
  std::string catalog_extra;
  std::string trailer_extra;
  std::string xref_row_end = " \n";
};

inline std::vector<PageSpec> letter_pages(int count) { return std::vector<PageSpec>(static_cast<std::size_t>(count)); }

// Every page draws a grey box, so it has content but no text of its own.
inline std::string build_pdf(const DocumentSpec& spec) {
  PdfBuilder pdf;
  const int catalog = pdf.reserve();
  const int pages = pdf.reserve();
  const int font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>");
  const int resources = pdf.add(fmt::format("<< /Font << /F1 {} 0 R >> >>", font));
  std::vector<int> kids;
  for (const PageSpec& page : spec.pages) {
    std::string contents;
    if (spec.contents_as_array) {
      const int first = pdf.add_stream("", "0.5 g");
      const int second = pdf.add_stream("", "10 10 50 50 re f");
      contents = fmt::format("[{} 0 R {} 0 R]", first, second);
    } else {
      contents = fmt::format("{} 0 R", pdf.add_stream("", "0.5 g 10 10 50 50 re f"));
    }
    std::string entries = fmt::format("/Type /Page /Parent {} 0 R /Contents {}", pages, contents);
    if (!page.media_box.empty()) entries += " /MediaBox " + page.media_box;
    if (!spec.resources_on_pages_node) entries += fmt::format(" /Resources {} 0 R", resources);
    if (!page.extra.empty()) entries += " " + page.extra;
    kids.push_back(pdf.add("<< " + entries + " >>"));
  }
  std::string kid_refs;
  for (int kid : kids) kid_refs += fmt::format("{} 0 R ", kid);
  std::string node = fmt::format("/Type /Pages /Kids [{}] /Count {}", kid_refs, kids.size());
  if (spec.resources_on_pages_node) node += fmt::format(" /Resources {} 0 R", resources);
  if (!spec.pages_node_extra.empty()) node += " " + spec.pages_node_extra;
  pdf.set(pages, "<< " + node + " >>");
  pdf.set(catalog, fmt::format("<< /Type /Catalog /Pages {} 0 R {} >>", pages, spec.catalog_extra));
  return pdf.build(catalog, spec.trailer_extra, spec.xref_row_end);
}

struct CommandResult {
  int exit_code = -1;
  std::string output;
};

// Runs a shell command line built by the test from its own paths; standard output is
// captured, standard error goes along with it.
inline CommandResult run_command(const std::string& command) {
  CommandResult result;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  std::size_t n;
  while ((n = ::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  const int status = ::pclose(pipe);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

inline std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

}  // namespace pagemill::server::testing
