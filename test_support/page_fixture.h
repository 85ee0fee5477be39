#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "test_support/scratch.h"

namespace pdfkiln::test {

// A PDF file of `header`, objects 1..n holding the bodies, a classic cross-reference
// table whose rows end in `row_end` (two bytes as the format asks, or the one or three
// that some writers use) and a trailer of /Size and `trailer_entries`.
inline std::string classic_pdf_file(const std::string& header, const std::vector<std::string>& bodies,
                                    const std::string& trailer_entries, const std::string& row_end = " \n") {
  std::string file = header;
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    offsets.push_back(file.size());
    file += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
  }
  const std::size_t xref = file.size();
  file += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f" + row_end;
  for (const std::size_t offset : offsets) {
    char row[21];
    std::snprintf(row, sizeof row, "%010zu 00000 n", offset);
    file += row + row_end;
  }
  file += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " " + trailer_entries + " >>\nstartxref\n" +
          std::to_string(xref) + "\n%%EOF\n";
  return file;
}

// A classic PDF 1.4 file with objects 1..n holding the given bodies and /Root 1 0 R.
inline std::string classic_pdf(const std::vector<std::string>& bodies) {
  return classic_pdf_file("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n", bodies, "/Root 1 0 R");
}

// A stream of `data` as it stands, its dictionary holding /Length and `keys`.
inline std::string stream_body(const std::string& data, const std::string& keys = "") {
  return "<< /Length " + std::to_string(data.size()) + (keys.empty() ? "" : " " + keys) + " >>\nstream\n" + data +
         "\nendstream";
}

// Three Letter pages under one /Pages node that holds the MediaBox and the Resources
// (font /F1 = Helvetica), each with a content stream of its own.
inline std::string three_page_pdf() {
  std::vector<std::string> bodies = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 612 792] "
      "/Resources << /Font << /F1 9 0 R >> >> >>",
      "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>",
      "<< /Type /Page /Parent 2 0 R /Contents 7 0 R /Rotate 90 >>",
      "<< /Type /Page /Parent 2 0 R /Contents 8 0 R >>",
  };
  for (int page = 1; page <= 3; ++page)
    bodies.push_back(stream_body("BT /F1 24 Tf 72 600 Td (Original page " + std::to_string(page) + ") Tj ET"));
  bodies.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  return classic_pdf(bodies);
}

// `pages` Letter pages, each with a content stream that shows its number in /F1:
// objects 1 and 2 are the catalog and the page tree, page i is 3 + 2i, its content 4 + 2i.
inline std::string numbered_pages_pdf(int pages) {
  std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>"};
  std::string kids;
  for (int i = 0; i < pages; ++i) kids += std::to_string(3 + 2 * i) + " 0 R ";
  bodies.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) +
                   " /MediaBox [0 0 612 792] >>");
  for (int i = 0; i < pages; ++i) {
    bodies.push_back("<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(4 + 2 * i) + " 0 R >>");
    bodies.push_back(stream_body("BT /F1 12 Tf 72 700 Td (Page " + std::to_string(i + 1) + ") Tj ET"));
  }
  return classic_pdf(bodies);
}

using test_support::write_file;

}  // namespace pdfkiln::test
