#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support/scratch.h"
#include "test_support/page_fixture.h"

namespace pagemill::testing {

using pdfkiln::test::classic_pdf;

// A catalog and a page tree whose root says /Count `count` (any PDF value text) over
// `pages` real pages.
inline std::string pdf_with_pages(int pages, const std::string& count) {
  std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  for (int i = 0; i < pages; ++i) {
    kids += std::to_string(i + 3) + " 0 R ";
    bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  }
  bodies[1] = "<< /Type /Pages /Kids [" + kids + "]" + (count.empty() ? "" : " /Count " + count) + " >>";
  return classic_pdf(bodies);
}

// Runs qpdf with the arguments; true when it exits 0 (or 3, warnings only).
inline bool qpdf(const std::string& arguments) {
  const int status = std::system(("qpdf " + arguments + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 3);
}

// `pdf` as qpdf rewrites it with `options` after the two file names (object streams,
// linearized, QDF, encrypted, an attachment added): the shapes other writers give their
// documents. Empty when qpdf fails.
inline std::string rewritten_by_qpdf(const std::string& pdf, const std::string& options) {
  const test_support::ScratchFolder scratch;
  test_support::write_file(scratch / "in.pdf", pdf);
  if (!qpdf("'" + (scratch / "in.pdf").string() + "' '" + (scratch / "out.pdf").string() + "' " + options)) return "";
  return test_support::read_file(scratch / "out.pdf");
}

}  // namespace pagemill::testing
