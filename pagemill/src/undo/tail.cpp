#include "pagemill/src/undo/tail.h"

#include <algorithm>
#include <limits>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "pagemill/src/stamp/records.h"
#include "pdfkiln/src/io/buffered.h"
#include "pdfkiln/src/cos/parser.h"
#include "pdfkiln/src/cos/xreftable.h"

namespace pagemill::server {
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

// Where the last "%%EOF" in front of the marker ends. Our save appends to the original's
// bytes as they are, and some writers leave junk behind their "%%EOF": the /Prev of the
// update behind the marker, reached from the file's last startxref, is what proves the
// revision, not that the marker follows it at once.
support::IoResult<std::optional<std::uint64_t>> last_end_of_file_before(pdfkiln::ReadWriteSeek& file,
                                                                        std::uint64_t marker_offset) {
  const std::uint64_t start = marker_offset - std::min<std::uint64_t>(marker_offset, kRevisionEndWindow);
  const std::vector<std::uint8_t> bytes = TRY(bytes_between(file, start, marker_offset));
  const std::size_t found = as_text(bytes).rfind(kEndOfFile);
  if (found == std::string_view::npos) return std::optional<std::uint64_t>();
  return std::optional<std::uint64_t>(start + found + kEndOfFile.size());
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
  const std::optional<std::uint64_t> revision_end = TRY(last_end_of_file_before(file, marker_offset));
  if (!revision_end) return false;
  const std::optional<std::uint64_t> before = TRY(startxref_ending_at(file, *revision_end));
  if (!before) return false;
  const std::optional<SectionAt> earlier = TRY(section_at(file, *before));
  if (!earlier || earlier->position >= marker_offset) return false;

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
  // The file is read backwards once, a block at a time, each block with the bytes in
  // front of it that tell whether a "%%EOF" in it ends a revision: a file of little but
  // "%%EOF" costs no more than any other of its size. "%%EOF" inside the update that was
  // cut off (in a string, or compressed bytes) ends no revision: the search goes on in
  // front of it.
  std::uint64_t search_end = file_end;
  while (search_end > 0) {
    const std::uint64_t start = search_end - std::min(search_end, kSearchBlock + kRevisionEndWindow);
    // Ends at or in front of this one are searched with the next block.
    const std::uint64_t next_end = start == 0 ? 0 : start + kRevisionEndWindow;
    const std::vector<std::uint8_t> bytes = TRY(bytes_between(file, start, search_end));
    const std::string_view text = as_text(bytes);
    for (std::size_t found = text.rfind(kEndOfFile); found != std::string_view::npos;
         found = found == 0 ? std::string_view::npos : text.rfind(kEndOfFile, found - 1)) {
      const std::size_t end_in_text = found + kEndOfFile.size();
      const std::uint64_t revision_end = start + end_in_text;
      if (revision_end <= next_end) break;
      const std::size_t window = static_cast<std::size_t>(std::min<std::uint64_t>(revision_end, kRevisionEndWindow));
      if (startxref_closing(text.substr(end_in_text - window, window)))
        return marker_behind(file, revision_end, file_end);
    }
    search_end = next_end;
  }
  return std::optional<std::uint64_t>();
}

}  // namespace pagemill::server
