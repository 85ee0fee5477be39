#pragma once

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "pdfkiln/src/cos/doc.h"

namespace pdfkiln::testing {

// Writes small PDF files by hand, with offsets counted from the "%PDF-" header, so that
// tests can shape the cross-reference data exactly.
class PdfBuilder {
 public:
  explicit PdfBuilder(std::string header = "%PDF-1.7\n") : bytes_(std::move(header)) {}

  // Offset of the object, from the header.
  std::uint64_t object(std::uint64_t number, const std::string& body, std::uint32_t generation = 0) {
    const std::uint64_t offset = here();
    offsets_[number] = {offset, generation};
    bytes_ += fmt::format("{} {} obj\n{}\nendobj\n", number, generation, body);
    return offset;
  }

  // A classic table over the objects written since the last table (object 0 as the
  // head of the free list when asked), then the trailer and "startxref".
  std::uint64_t classic_section(const std::string& trailer_entries, bool with_free_head = true) {
    const std::uint64_t offset = here();
    bytes_ += "xref\n";
    if (with_free_head) bytes_ += "0 1\n0000000000 65535 f \n";
    for (const auto& [number, entry] : offsets_) {
      bytes_ += fmt::format("{} 1\n{:010} {:05} n \n", number, entry.first, entry.second);
    }
    offsets_.clear();
    bytes_ += fmt::format("trailer\n<< {} >>\nstartxref\n{}\n%%EOF\n", trailer_entries, offset);
    return offset;
  }

  // Raw bytes anywhere, for tables and streams written by the test itself.
  std::uint64_t raw(const std::string& text) {
    const std::uint64_t offset = here();
    bytes_ += text;
    return offset;
  }

  std::uint64_t here() const { return bytes_.size() - header_start_; }
  void prepend(const std::string& junk) {
    bytes_ = junk + bytes_;
    header_start_ += junk.size();
  }
  const std::map<std::uint64_t, std::pair<std::uint64_t, std::uint32_t>>& pending() const { return offsets_; }

  std::vector<std::uint8_t> bytes() const { return {bytes_.begin(), bytes_.end()}; }
  const std::string& text() const { return bytes_; }

 private:
  std::string bytes_;
  std::size_t header_start_ = 0;
  std::map<std::uint64_t, std::pair<std::uint64_t, std::uint32_t>> offsets_;
};

// The document of the bytes, named "test.pdf" in messages; a failure to open it fails
// the test.
inline cos::Document opened_document(std::vector<std::uint8_t> bytes) {
  auto document = cos::Document::from_bytes(std::move(bytes), "test.pdf");
  EXPECT_TRUE(document.ok()) << (document.ok() ? "" : document.error().text());
  return std::move(document).value();
}

}  // namespace pdfkiln::testing
