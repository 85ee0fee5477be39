#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pagemill/tests/scratch.h"

namespace pagemill::testing {

// A PDF with a classic cross-reference table whose objects are the given bodies,
// numbered from 1; object 1 is the catalog.
inline std::string classic_pdf(const std::vector<std::string>& bodies) {
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
  for (const std::size_t offset : offsets) {
    char row[32];
    std::snprintf(row, sizeof row, "%010zu 00000 n \n", offset);
    pdf += row;
  }
  pdf += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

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

}  // namespace pagemill::testing
