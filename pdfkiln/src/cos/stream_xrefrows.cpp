/*
 * Splits decoded cross-reference stream data into raw rows, grouped by subsection. For each
 * (first, count) pair of the index, taken in order, rows of the summed widths are read from the
 * same reader, so the subsections use up the data one after another. After the last subsection,
 * report_surplus reads whatever is left, counts it and logs it.
 */
#include "pdfkiln/src/cos/stream_xrefrows.h"

#include "support/src/log.h"

namespace pdfkiln::cos {

namespace {

constexpr std::string_view kXrefRowsTarget = "pdfkiln::cos::xreftable";

// Reads and counts what follows the last row.
void report_surplus(Reader& decoded) {
  // The loop reads until the end of the data or an error, only to count the bytes. The error is
  // logged, not returned.
  std::array<std::uint8_t, 4096> block{};
  std::uint64_t left = 0;
  for (;;) {
    auto count = decoded.read(block);
    if (!count.ok()) {
      support::log_error(kXrefRowsTarget, "error while read /XRefStm: {}", count.error().text());
      break;
    }
    if (count.value() == 0) break;
    left += count.value();
  }
  if (left != 0) support::log_warn(kXrefRowsTarget, "{} bytes left unread in /XRefStm", left);
}

}  // namespace

XrefStreamRows read_xref_stream_rows(Reader& decoded, const XrefStreamIndex& index,
                                     std::array<std::uint8_t, 3> widths) {
  XrefStreamRows rows;
  rows.widths = widths;
  // For widths 1, 2 and 1, each row is 4 bytes.
  const std::size_t row_width = std::size_t{widths[0]} + widths[1] + widths[2];
  for (const auto& [first, count] : index) {
    // Grown row by row: the count comes from the file and may be anything.
    Bytes bytes;
    // When all widths are zero, no row is read and the subsection is stored empty.
    for (std::uint64_t row = 0; row < count && row_width > 0; ++row) {
      const std::size_t start = bytes.size();
      bytes.resize(start + row_width);
      auto filled = read_exact(decoded, std::span(bytes).subspan(start));
      if (!filled.ok()) {
        support::log_warn(kXrefRowsTarget, "/XRefStm stream was shorter than expected: {}", filled.error().text());
        // The incomplete row is cut off, so the bytes always hold whole rows.
        bytes.resize(start);
        break;
      }
    }
    rows.subsections.insert_or_assign(first, std::move(bytes));
  }
  report_surplus(decoded);
  return rows;
}

}  // namespace pdfkiln::cos
