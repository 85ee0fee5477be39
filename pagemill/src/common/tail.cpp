#include "pagemill/src/common/tail.h"

#include <algorithm>
#include <limits>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "pagemill/src/common/records.h"
#include "pdfkiln/src/cos/doc.h"
#include "pdfkiln/src/cos/parser.h"
#include "pdfkiln/src/cos/xreftable.h"
#include "pdfkiln/src/io/buffered.h"

namespace pagemill::common {
namespace {

namespace cos = pdfkiln::cos;

constexpr std::string_view kStartXref = "startxref";
constexpr std::string_view kEndOfFile = "%%EOF";
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
// Enough for "startxref", twenty digits, "%%EOF" and the white space a writer puts
// around them.
constexpr std::size_t kRevisionEndWindow = 1024;
// How much of the file a search for a cut-off save reads at a time.
constexpr std::uint64_t kSearchBlock = 65536;
// A section with more rows than this is no section our save wrote for a document we
// could stamp.
constexpr std::uint64_t kMostRowsChecked = std::uint64_t{1} << 24;

bool is_pdf_white_space(char byte) {
  return byte == 0 || byte == '\t' || byte == '\n' || byte == '\f' || byte == '\r' || byte == ' ';
}

std::string_view trim_white_space_back(std::string_view text) {
  while (!text.empty() && is_pdf_white_space(text.back())) text.remove_suffix(1);
  return text;
}

support::IoResult<std::vector<std::uint8_t>> bytes_between(pdfkiln::ReadWriteSeek& file, std::uint64_t start,
                                                           std::uint64_t end) {
  std::vector<std::uint8_t> bytes(end - start);
  TRY(file.seek(start));
  TRY(pdfkiln::read_exact(file, bytes));
  return bytes;
}

std::string_view as_text(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

struct SectionAt {
  std::uint64_t position = 0;  // in the file
  cos::XrefSectionAndTrailer read;
};

// The cross-reference section that `offset` (counted from the header) names, when one
// is there.
support::IoResult<std::optional<SectionAt>> section_at(pdfkiln::ReadWriteSeek& file, std::uint64_t offset) {
  TRY(file.seek(0));
  pdfkiln::BufferedReader reader(file);
  const auto header = cos::read_header(reader);
  const std::uint64_t header_offset = header ? header->offset : 0;
  if (offset > kMax - header_offset) return std::optional<SectionAt>();
  TRY(reader.seek(header_offset + offset));
  auto read = cos::read_xref_section(reader, "");
  if (!read.ok()) return std::optional<SectionAt>();
  return std::optional<SectionAt>(SectionAt{header_offset + offset, std::move(read).value()});
}

bool offset_between(const cos::xref::Offset& row, std::uint64_t offset_base, std::uint64_t first,
                    std::uint64_t last) {
  if (row.offset > kMax - offset_base) return false;
  const std::uint64_t position = offset_base + row.offset;
  return position >= first && position <= last;
}

// Whether every object the section lists lies in the file between `first` and `last`;
// `offset_base` is where the section's offsets count from (the header). An object in an
// object stream lies where the stream does, which the same section must place.
bool rows_lie_between(const cos::XrefSection& section, std::uint64_t offset_base, std::uint64_t first,
                      std::uint64_t last) {
  std::uint64_t checked = 0;
  for (const auto& [first_number, count] : section.numbered_runs()) {
    for (std::uint64_t k = 0; k < count; ++k) {
      if (++checked > kMostRowsChecked || k > kMax - first_number) return false;
      const cos::XrefLookup row = section.lookup(first_number + k);
      if (const auto* compressed = std::get_if<cos::xref::Compressed>(&row)) {
        const cos::XrefLookup holder = section.lookup(compressed->stream);
        const auto* stream_row = std::get_if<cos::xref::Offset>(&holder);
        if (stream_row == nullptr || !offset_between(*stream_row, offset_base, first, last)) return false;
      } else if (const auto* located = std::get_if<cos::xref::Offset>(&row)) {
        if (!offset_between(*located, offset_base, first, last)) return false;
      }
    }
  }
  return true;
}

// The offset that "startxref" names when `tail`, the last bytes up to a revision's
// possible end, closes with "startxref", that offset and "%%EOF".
std::optional<std::uint64_t> startxref_closing(std::string_view tail) {
  std::string_view text = trim_white_space_back(tail);
  if (!text.ends_with(kEndOfFile)) return std::nullopt;
  text = trim_white_space_back(text.substr(0, text.size() - kEndOfFile.size()));
  const std::size_t digits_start = text.find_last_not_of("0123456789") + 1;  // npos + 1 is 0
  const std::string_view digits = text.substr(digits_start);
  if (digits.empty()) return std::nullopt;
  std::uint64_t offset = 0;
  for (const char digit : digits) {
    const auto value = static_cast<std::uint64_t>(digit - '0');
    if (offset > (kMax - value) / 10) return std::nullopt;
    offset = offset * 10 + value;
  }
  if (!trim_white_space_back(text.substr(0, digits_start)).ends_with(kStartXref))
    return std::nullopt;
  return offset;
}

// The marker, or its first bytes up to the file's end, written right behind the
// complete revision that ends at `revision_end`.
support::IoResult<std::optional<std::uint64_t>> marker_behind(pdfkiln::ReadWriteSeek& file,
                                                              std::uint64_t revision_end, std::uint64_t file_end) {
  const std::uint64_t window_end = std::min(file_end, revision_end + kRevisionEndWindow + UndoMarker::kSize);
  const std::vector<std::uint8_t> bytes = TRY(bytes_between(file, revision_end, window_end));
  const std::string_view text = as_text(bytes);
  // The marker opens with a line feed, which the white space behind "%%EOF" may hide.
  const std::size_t first_other = text.find_first_not_of(std::string_view("\0\t\n\f\r ", 6));
  if (first_other == std::string_view::npos || first_other == 0) return std::optional<std::uint64_t>();
  const std::string_view from_marker = text.substr(first_other - 1);
  const std::size_t written = std::min(from_marker.size(), UndoMarker::kSize);
  if (from_marker.substr(0, written) != UndoMarker::kText.substr(0, written)) return std::optional<std::uint64_t>();
  return std::optional<std::uint64_t>(revision_end + first_other - 1);
}

// The offset that the bytes in front of `end` were opened with as a document, which is
// the /Prev our save wrote behind them; none when they would not open. Nothing else of
// their tail counts: a document may end without "%%EOF", or with junk or a megabyte of
// NULs behind it, and our save appends to it as it is.
support::IoResult<std::optional<std::uint64_t>> opened_startxref(pdfkiln::ReadWriteSeek& file, std::uint64_t end) {
  const support::Result<std::uint64_t> offset = cos::last_startxref_offset(file, end, "");
  if (offset.ok()) return std::optional<std::uint64_t>(offset.value());
  const support::IoError* failure = offset.error().find<support::IoError>();
  if (failure == nullptr || failure->kind == support::IoKind::InvalidData) return std::optional<std::uint64_t>();
  return *failure;
}

// What a backward read of a file that does not end in a complete revision finds: where
// its last complete revision ends, and our last whole marker when it lies behind that
// end (or anywhere, in a file without one).
struct TailScan {
  std::optional<std::uint64_t> revision_end;
  std::optional<std::uint64_t> marker;
};

// The file is read backwards once, a block at a time, each block with the bytes in
// front of it that tell whether a "%%EOF" in it ends a revision (and that hold a marker
// the block boundary cuts): a file of little but "%%EOF" costs no more than any other of
// its size. "%%EOF" inside an update that was cut off (in a string, or compressed bytes)
// ends no revision: the search goes on in front of it.
support::IoResult<TailScan> scan_tail(pdfkiln::ReadWriteSeek& file, std::uint64_t file_end) {
  TailScan scan;
  std::uint64_t search_end = file_end;
  while (search_end > 0) {
    const std::uint64_t start = search_end - std::min(search_end, kSearchBlock + kRevisionEndWindow);
    // Ends at or in front of this one are searched with the next block.
    const std::uint64_t next_end = start == 0 ? 0 : start + kRevisionEndWindow;
    const std::vector<std::uint8_t> bytes = TRY(bytes_between(file, start, search_end));
    const std::string_view text = as_text(bytes);
    if (const std::size_t found = text.rfind(UndoMarker::kText); !scan.marker && found != std::string_view::npos)
      scan.marker = start + found;
    for (std::size_t found = text.rfind(kEndOfFile); found != std::string_view::npos;
         found = found == 0 ? std::string_view::npos : text.rfind(kEndOfFile, found - 1)) {
      const std::size_t end_in_text = found + kEndOfFile.size();
      const std::uint64_t revision_end = start + end_in_text;
      if (revision_end <= next_end) break;
      const std::size_t window = static_cast<std::size_t>(std::min<std::uint64_t>(revision_end, kRevisionEndWindow));
      if (startxref_closing(text.substr(end_in_text - window, window))) {
        scan.revision_end = revision_end;
        if (scan.marker && *scan.marker < revision_end) scan.marker.reset();
        return scan;
      }
    }
    search_end = next_end;
  }
  return scan;
}

// The offset the bytes in front of the marker were opened with, when it names a
// cross-reference section in front of the marker: those bytes are then a document our
// save may have appended to.
support::IoResult<std::optional<std::uint64_t>> document_in_front_of(pdfkiln::ReadWriteSeek& file,
                                                                     std::uint64_t marker_offset) {
  const std::optional<std::uint64_t> before = TRY(opened_startxref(file, marker_offset));
  if (!before) return std::optional<std::uint64_t>();
  const std::optional<SectionAt> earlier = TRY(section_at(file, *before));
  if (!earlier || earlier->position >= marker_offset) return std::optional<std::uint64_t>();
  return before;
}

}  // namespace

support::IoResult<std::optional<std::uint64_t>> startxref_ending_at(pdfkiln::ReadWriteSeek& file,
                                                                     std::uint64_t end) {
  const std::uint64_t start = end - std::min<std::uint64_t>(end, kRevisionEndWindow);
  const std::vector<std::uint8_t> bytes = TRY(bytes_between(file, start, end));
  return startxref_closing(as_text(bytes));
}

support::IoResult<bool> proven_our_save(pdfkiln::ReadWriteSeek& file, std::uint64_t marker_offset,
                                        std::uint64_t update_start) {
  const std::optional<std::uint64_t> before = TRY(document_in_front_of(file, marker_offset));
  if (!before) return false;

  const std::uint64_t file_end = TRY(file.seek_end());
  const std::optional<std::uint64_t> last = TRY(startxref_ending_at(file, file_end));
  if (!last) return false;
  const std::optional<SectionAt> latest = TRY(section_at(file, *last));
  if (!latest || latest->position < update_start) return false;
  if (cos::prev_offset(latest->read.trailer) != before) return false;
  return rows_lie_between(*latest->read.section, latest->position - *last, update_start, latest->position);
}

support::IoResult<std::optional<std::uint64_t>> cut_off_save(pdfkiln::ReadWriteSeek& file) {
  const std::uint64_t file_end = TRY(file.seek_end());
  if (TRY(startxref_ending_at(file, file_end))) return std::optional<std::uint64_t>();
  const TailScan scan = TRY(scan_tail(file, file_end));
  if (scan.revision_end) {
    if (const auto marker = TRY(marker_behind(file, *scan.revision_end, file_end))) return marker;
  }
  // An original that ends in junk, in NULs or before its "%%EOF" leaves no revision end
  // right in front of our marker: a whole marker with a document in front of it tells.
  if (scan.marker && TRY(document_in_front_of(file, *scan.marker))) return scan.marker;
  return std::optional<std::uint64_t>();
}

}  // namespace pagemill::common
