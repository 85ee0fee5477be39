/*
 * Reads the cross-reference data of a PDF file into sections that answer, for an object number,
 * whether it is free, where it lies in the file, or which object stream holds it.
 * read_xref_section picks the form by the first byte: a classic table is read together with its
 * trailer, and an indirect object must be an xref stream whose /W and /Index shape its decoded
 * rows. Both section types keep their rows in a map keyed by each subsection's first number, so a
 * lookup is an upper_bound followed by fixed-stride indexing. A list of sections is searched front
 * to back, and repair_off_by_one may wrap the last one when its table is numbered one too high.
 */
#include "pdfkiln/src/cos/xreftable.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include <fmt/format.h>

#include "pdfkiln/src/cos/parser.h"
#include "pdfkiln/src/cos/stream.h"
#include "pdfkiln/src/cos/stream_xrefrows.h"
#include "support/src/log.h"
#include "support/src/text_encoding.h"

namespace pdfkiln::cos {
namespace {

constexpr const char* kXrefTableTarget = "pdfkiln::cos::xreftable";
// Stride of a stored table row: the 18-byte body plus the two-byte line end that
// read_subsection_rows always stores, whatever the file used.
constexpr std::size_t kRowLength = 20;
// A row without its line end: "nnnnnnnnnn ggggg n".
constexpr std::size_t kRowBodyLength = 18;
// The format ends a row with two bytes; real writers also use one or three.
constexpr std::size_t kLongestRowEnd = 3;
// Ceiling for saturating sums. It is also the count given to an xref stream with neither /Index
// nor a numeric /Size, and the object number that has no row after it in OffByOneSection.
constexpr std::uint64_t kMaxXrefNumber = std::numeric_limits<std::uint64_t>::max();

IoError invalid_xref_input() { return IoError::of_kind(support::IoKind::InvalidInput); }

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  // Example: a = max - 1 and b = 5 give max instead of wrapping around to 3.
  return a > kMaxXrefNumber - b ? kMaxXrefNumber : a + b;
}

// The subsection whose first number is the greatest not above n.
template <class Map>
auto subsection_for(const Map& subsections, std::uint64_t n) {
  // upper_bound finds the first key above n, so the key before it is the greatest not above n.
  // Example: keys 0 and 10 with n = 7 give key 0; an n below every key gives end().
  auto found = subsections.upper_bound(n);
  return found == subsections.begin() ? subsections.end() : std::prev(found);
}

// The highest number of a section: the last subsection's first number plus its count,
// less one (0 when both are 0).
std::uint64_t last_number(std::uint64_t first, std::uint64_t count) {
  // Example: first 10 with count 5 ends at 15, giving 14; first 0 with count 0 and first 0 with
  // count 1 both give 0.
  const std::uint64_t end = saturating_add(first, count);
  return end == 0 ? 0 : end - 1;
}

// A decimal field of a table row: digits with an optional leading plus, no blanks.
template <class T>
std::optional<T> row_number(std::span<const std::uint8_t> field) {
  const char* begin = reinterpret_cast<const char*>(field.data());
  const char* end = begin + field.size();
  // from_chars takes no plus sign, so one is skipped here; a second sign, or a minus, is refused.
  if (begin != end && *begin == '+') ++begin;
  if (begin == end || *begin == '+' || *begin == '-') return std::nullopt;
  T value{};
  const auto [stop, error] = std::from_chars(begin, end, value);
  // Trailing bytes, such as a space left in the field, and values too large for T both make the
  // field invalid.
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

bool is_digits(std::span<const std::uint8_t> field) {
  return std::all_of(field.begin(), field.end(), [](std::uint8_t byte) { return byte >= '0' && byte <= '9'; });
}

bool is_row_body(std::span<const std::uint8_t, kRowBodyLength> body) {
  // Bytes 0 to 9 hold the offset, 10 is a space, 11 to 15 hold the generation, 16 is a space and
  // 17 is the type.
  return is_digits(body.first(10)) && body[10] == ' ' && is_digits(body.subspan(11, 5)) && body[16] == ' ' &&
         (body[17] == 'n' || body[17] == 'f');
}

// A space counts too, as rows may end in a space followed by CR or LF; the end of input, where
// peek gives nothing, does not.
bool is_row_end(std::optional<std::uint8_t> byte) { return byte == ' ' || byte == '\r' || byte == '\n'; }

// Consumes at most `most` line-end bytes; answers how many there were.
std::size_t skip_row_end(ParseState& state, std::size_t most) {
  std::size_t taken = 0;
  for (; taken < most && is_row_end(state.peek()); ++taken) state.skip_next();
  return taken;
}

// The rows of one subsection, each kept as its body and a two-byte line end so that a
// lookup finds row i at i * 20 whatever length the writer chose. The first row's line end
// fixes the length of them all: a following row must start with a digit right after it,
// so no other length can read every row. None when the rows do not read at one length;
// at the end of the input the rows read so far are kept.
std::optional<Bytes> read_subsection_rows(ParseState& state, std::uint64_t count) {
  Bytes rows;
  std::optional<std::size_t> end_length;
  for (std::uint64_t i = 0; i < count; ++i) {
    std::array<std::uint8_t, kRowBodyLength> body{};
    // A failed read is logged and ends the loop; the rows read before it are returned.
    if (const auto read = state.read_raw(body); !read.ok()) {
      state.warn(kXrefTableTarget, "Error while reading xref table: " + read.error().text());
      break;
    }
    if (!is_row_body(body)) return std::nullopt;
    // The first row may take up to three end bytes, and every later row must take exactly as many.
    // Example: a first row ending in CR LF fixes the length at 2, and a later row ending in LF
    // alone gives 1 and fails. Capping at the fixed length leaves any extra whitespace after the
    // last row for the caller to skip.
    const std::size_t taken = skip_row_end(state, end_length.value_or(kLongestRowEnd));
    // A row with no end byte at all is refused, since its body would run straight into the next
    // row.
    if (taken == 0 || (end_length && taken != *end_length)) return std::nullopt;
    end_length = taken;
    rows.insert(rows.end(), body.begin(), body.end());
    // Storing a uniform CR LF keeps every row at kRowLength bytes for the index arithmetic in
    // lookup.
    rows.insert(rows.end(), {'\r', '\n'});
  }
  return rows;
}

IoError malformed_rows(std::uint64_t table_offset, std::uint64_t first, std::uint64_t count) {
  return IoError::with_kind(IoKind::InvalidInput,
                            fmt::format("cross-reference table at file offset {}: the rows of subsection {} {} do not "
                                        "read as rows of 19, 20 or 21 bytes",
                                        table_offset, first, count));
}

std::uint64_t big_endian(std::span<const std::uint8_t> field) {
  std::uint64_t value = 0;
  // Example: bytes 01 02 give 258, and an empty field gives 0. Widths of at most 8 bytes keep the
  // value within 64 bits.
  for (const std::uint8_t byte : field) value = value << 8 | byte;
  return value;
}

std::uint64_t whole_number(const Number& value) { return value.saturating_u64(); }

}  // namespace

XrefLookup XrefSection::lookup_checked(std::uint64_t object, std::uint32_t generation) const {
  // Only an in-use offset entry is checked against the generation; free and compressed answers
  // pass whatever generation was asked for. A mismatch reads as not found, so lookup_in_sections
  // goes on to the next section.
  XrefLookup answer = lookup(object);
  if (const auto* offset = std::get_if<xref::Offset>(&answer); offset && offset->generation != generation)
    return xref::NotFound{};
  return answer;
}

XrefLookup XrefTableSection::lookup(std::uint64_t n) const {
  const auto subsection = subsection_for(subsections_, n);
  if (subsection == subsections_.end()) return xref::NotFound{};
  const auto& [first, rows] = *subsection;
  // first is never above n here, so n - first cannot wrap, and rows.size() / kRowLength is the row
  // count. Example: a subsection at 10 with 3 rows serves 10 to 12, keeps row 12 at byte 40, and
  // answers 13 as not found.
  if (n - first >= rows.size() / kRowLength) return xref::NotFound{};
  const std::span<const std::uint8_t> row = std::span(rows).subspan((n - first) * kRowLength, kRowLength);
  // A free row's offset and generation fields are not read.
  if (row[17] == 'f') {
    support::log_trace(kXrefTableTarget, "Object {} marked as free in xref table.", n);
    return xref::Free{};
  }
  if (row[17] == 'n') {
    const auto offset = row_number<std::uint64_t>(row.subspan(0, 10));
    const auto generation = row_number<std::uint32_t>(row.subspan(11, 5));
    if (offset && generation) {
      support::log_trace(kXrefTableTarget, "Parsed line in xref table for object {}: {} {} n", n, *offset, *generation);
      return xref::Offset{*offset, *generation};
    }
  }
  support::log_warn(kXrefTableTarget, "Failed to parse line in xref table for object {}: {}", n,
                    support::latin1_to_utf8(row));
  return xref::NotFound{};
}

std::uint64_t XrefTableSection::max_object_number() const {
  if (subsections_.empty()) return 0;
  // Only the subsection with the highest first number is used.
  const auto& [first, rows] = *subsections_.rbegin();
  // The sum is 0 only for a subsection that starts at 0 and has no rows.
  if (saturating_add(first, rows.size() / kRowLength) == 0) {
    support::log_trace(kXrefTableTarget, "max object number is zero!");
  }
  return last_number(first, rows.size() / kRowLength);
}

std::vector<std::pair<std::uint64_t, std::uint64_t>> XrefTableSection::numbered_runs() const {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> runs;
  // Map order makes the runs ascend by first number.
  for (const auto& [first, rows] : subsections_) runs.emplace_back(first, rows.size() / kRowLength);
  return runs;
}

XrefStreamSection::XrefStreamSection(std::array<std::uint8_t, 3> widths, std::map<std::uint64_t, Bytes> subsections)
    : widths_(widths),
      entry_length_(std::size_t{widths[0]} + widths[1] + widths[2]),
      subsections_(std::move(subsections)) {}

XrefLookup XrefStreamSection::lookup(std::uint64_t n) const {
  const auto subsection = subsection_for(subsections_, n);
  if (subsection == subsections_.end()) return xref::NotFound{};
  const auto& [first, entries] = *subsection;
  if (n - first >= entries.size() / entry_length_) return xref::NotFound{};
  const auto entry = std::span(entries).subspan((n - first) * entry_length_, entry_length_);
  // A type field of width 0 makes every entry type 1, an offset entry.
  const std::uint64_t type = widths_[0] == 0 ? 1 : big_endian(entry.first(widths_[0]));
  const std::uint64_t field2 = big_endian(entry.subspan(widths_[0], widths_[1]));
  const std::uint64_t field3 = big_endian(entry.subspan(widths_[0] + widths_[1], widths_[2]));
  support::log_trace(kXrefTableTarget, "split row in /XRefStm into {} {} {}", type, field2, field3);
  switch (type) {
    case 0:
      return xref::Free{};
    case 1:
      // The generation keeps only the low 32 bits of the third field.
      return xref::Offset{field2, static_cast<std::uint32_t>(field3)};
    case 2:
      // Type 2 gives the object stream's number and the index within it, passed on as read.
      return xref::Compressed{field2, field3};
    default:
      support::log_warn(kXrefTableTarget, "unknown row type in /XRefStm: {}", type);
      return xref::NotFound{};
  }
}

std::uint64_t XrefStreamSection::max_object_number() const {
  if (subsections_.empty()) return 0;
  const auto& [first, entries] = *subsections_.rbegin();
  return last_number(first, entries.size() / entry_length_);
}

std::vector<std::pair<std::uint64_t, std::uint64_t>> XrefStreamSection::numbered_runs() const {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> runs;
  for (const auto& [first, entries] : subsections_) runs.emplace_back(first, entries.size() / entry_length_);
  return runs;
}

XrefLookup OffByOneSection::lookup(std::uint64_t object) const {
  // Object n is answered by inner row n + 1, and the highest possible number has no row after it.
  if (object == kMaxXrefNumber) return xref::NotFound{};
  return inner_->lookup(object + 1);
}

std::uint64_t OffByOneSection::max_object_number() const {
  return saturating_add(inner_->max_object_number(), 1);
}

std::vector<std::pair<std::uint64_t, std::uint64_t>> OffByOneSection::numbered_runs() const {
  // Row n of the inner table answers object n - 1; row 0 answers none.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> runs;
  // Example: inner runs (0, 5) and (10, 2) become (0, 4) and (9, 2), while a run (0, 1) holds only
  // row 0 and is dropped.
  for (const auto& [first, count] : inner_->numbered_runs()) {
    if (first > 0) {
      runs.emplace_back(first - 1, count);
    } else if (count > 1) {
      runs.emplace_back(0, count - 1);
    }
  }
  return runs;
}

IoResult<XrefTableSection> parse_xref_table(ParseState& state) {
  const auto warn = [&](std::string_view text) { state.warn(kXrefTableTarget, text); };
  state.skip_whitespace_and_comments();
  // Kept for the error text of a malformed subsection.
  const std::uint64_t table_offset = state.position();
  expect_keyword("xref", "xref", state);
  std::map<std::uint64_t, Bytes> subsections;
  while (true) {
    state.skip_whitespace_and_comments();
    if (!state.peek()) {
      warn("Stream ended in xref table");
      break;
    }
    // The loop stops at the 't' of the trailer keyword. An end of input, or a subsection header
    // that is not two numbers, only warns and ends the table with the subsections read so far.
    if (state.at('t')) break;
    const ParsedNumber first = parse_number(state);
    if (!first.valid) {
      warn("Expected object number in xref table");
      break;
    }
    state.skip_whitespace_and_comments();
    const ParsedNumber count = parse_number(state);
    if (!count.valid) {
      warn("Expected object count in xref table");
      break;
    }
    state.skip_whitespace_and_comments();
    std::optional<Bytes> rows = read_subsection_rows(state, whole_number(count.value));
    if (!rows) return malformed_rows(table_offset, whole_number(first.value), whole_number(count.value));
    // A repeated first number replaces the earlier subsection.
    subsections.insert_or_assign(whole_number(first.value), std::move(*rows));
  }
  // A table with no readable subsection is refused outright.
  if (subsections.empty()) return invalid_xref_input();
  return XrefTableSection(std::move(subsections));
}

IoResult<std::array<std::uint8_t, 3>> parse_xref_stream_widths(const Dictionary& dictionary) {
  std::array<std::uint8_t, 3> widths{};
  std::size_t taken = 0;
  // Non-number elements of /W are skipped and the first three numbers are taken; fewer than three,
  // or no /W array, ends at the warning below.
  if (const Array* w = dictionary.get("W") ? dictionary.get("W")->as_array() : nullptr) {
    for (const Object& element : *w) {
      const Number* number = element.number();
      if (!number) continue;
      // A width above 8 bytes could not fit big_endian's 64-bit result. Example: /W [1 2 1] gives
      // {1, 2, 1}.
      if (number->value() > 8) {
        support::log_warn(kXrefTableTarget, "impossible value {} found in /W parameter of /XRefStm {}", number->text(),
                          dictionary.text());
        return invalid_xref_input();
      }
      widths[taken++] = static_cast<std::uint8_t>(whole_number(*number));
      if (taken == widths.size()) return widths;
    }
  }
  support::log_warn(kXrefTableTarget, "expected /XRefStm to have /W [1 2 3].  {}", dictionary.text());
  return invalid_xref_input();
}

IoResult<std::vector<std::pair<std::uint64_t, std::uint64_t>>> parse_xref_stream_index(const Dictionary& dictionary) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs;
  const Object* index = dictionary.get("Index");
  // Without /Index the entries are numbered from 0, with /Size giving their count; without a
  // numeric /Size as well, the count becomes kMaxXrefNumber after a warning.
  if (!index || index->is_null()) {
    const Object* size = dictionary.get("Size");
    if (size && size->number()) {
      pairs.emplace_back(0, whole_number(*size->number()));
    } else {
      support::log_warn(kXrefTableTarget, "Expected valid /Size or /Index in /XRefStm {}", dictionary.text());
      pairs.emplace_back(0, kMaxXrefNumber);
    }
    return pairs;
  }
  const Array* elements = index->as_array();
  if (!elements) {
    support::log_warn(kXrefTableTarget, "Strange value for /Index: {}", index->text());
    return invalid_xref_input();
  }
  const auto unexpected = [](const Object& element) {
    support::log_warn(kXrefTableTarget, "Unexpected {} in /XRefStm's /Index.", element.text());
  };
  // Elements pair up as (first, count). A non-number where a first is expected is skipped, and the
  // next element is tried as a first; a non-number count loses its first as well. Example: [5 x 7
  // 1] gives only (7, 1), and a lone trailing number is dropped.
  for (std::size_t i = 0; i < elements->size(); ++i) {
    const Number* first = (*elements)[i].number();
    if (!first) {
      unexpected((*elements)[i]);
      continue;
    }
    if (i + 1 == elements->size()) {
      support::log_warn(kXrefTableTarget, "/Index contained an odd number of integers");
      break;
    }
    const Number* count = (*elements)[++i].number();
    if (!count) {
      unexpected((*elements)[i]);
      continue;
    }
    pairs.emplace_back(whole_number(*first), whole_number(*count));
  }
  return pairs;
}

namespace {

Result<XrefSectionAndTrailer> read_xref_stream(SeekReader& reader, Stream stream) {
  NullResolver nothing;
  const std::uint64_t length = stream_length(stream.dictionary, nothing);
  if (support::log_enabled(support::LogLevel::Trace)) support::log_trace(kXrefTableTarget, "{}", stream.text());
  // /W and /Index are checked before the data is opened, so a bad dictionary fails without
  // decoding anything.
  const auto widths = TRY(parse_xref_stream_widths(stream.dictionary));
  // All-zero widths would give entries of no bytes, and lookup divides by the entry length.
  if (widths[0] + widths[1] + widths[2] == 0) {
    support::log_warn(kXrefTableTarget, "/W of /XRefStm describes no entry: {}", stream.dictionary.text());
    return invalid_xref_input();
  }
  const auto index = TRY(parse_xref_stream_index(stream.dictionary));
  const FilterList filters = TRY(read_filter_list(stream.dictionary, nothing));
  StreamWindow window = TRY(StreamWindow::open(stream.source, &reader, length));
  XrefStreamRows rows;
  // The decoded rows are read inside the callback, while the decoded reader is alive; rows keeps
  // them after decode_stream returns.
  TRY(decode_stream(filters, window, [&](Reader& decoded) -> Result<void> {
    rows = read_xref_stream_rows(decoded, index, widths);
    return {};
  }));
  // The section is built with the widths reported back by the row reader, and the stream's
  // dictionary serves as the trailer.
  return XrefSectionAndTrailer{std::make_unique<XrefStreamSection>(rows.widths, std::move(rows.subsections)),
                               std::move(stream.dictionary)};
}

}  // namespace

Result<XrefSectionAndTrailer> read_xref_section(SeekReader& reader, const std::string& path) {
  // Parsing starts at the reader's current position, so the caller seeks to the section's offset
  // first.
  ParseState state = ParseState::at_current_position(reader, path);
  state.skip_whitespace_and_comments();
  const auto next = state.peek();
  // The first byte picks the form: 'x' begins the keyword of a classic table, and a digit begins
  // the object number of an xref stream.
  if (next == 'x') {
    XrefTableSection table = TRY(parse_xref_table(state));
    Dictionary trailer = TRY(parse_trailer(state));
    return XrefSectionAndTrailer{std::make_unique<XrefTableSection>(std::move(table)), std::move(trailer)};
  }
  if (next && *next >= '0' && *next <= '9') {
    IndirectObject parsed = TRY(parse_indirect_object(state));
    Stream* stream = parsed.object.as_stream();
    if (!stream) {
      state.warn(kXrefTableTarget, "expected an XRefStm stream");
      return invalid_xref_input();
    }
    return read_xref_stream(reader, std::move(*stream));
  }
  state.warn(kXrefTableTarget, "expected a cross reference table");
  return invalid_xref_input();
}

std::optional<std::uint64_t> prev_offset(const Dictionary& trailer) {
  const Object* prev = trailer.get("Prev");
  // A /Prev that is missing or not a number gives none.
  if (!prev || !prev->number()) return std::nullopt;
  return whole_number(*prev->number());
}

void repair_off_by_one(XrefSections& sections) {
  // Only a table at the end of the list is checked; an xref stream is never wrapped.
  if (sections.empty() || !sections.back()->is_table()) return;
  constexpr std::uint32_t kFreeHead = 65535;
  // The pattern checked: object 0 has neither a free row, which would pass the generation check,
  // nor an in-use row of generation 65535, while object 1 reads as free. The wrapper then shifts
  // every row down by one number.
  if (!std::holds_alternative<xref::NotFound>(sections.back()->lookup_checked(0, kFreeHead))) return;
  if (!std::holds_alternative<xref::Free>(sections.back()->lookup_checked(1, kFreeHead))) return;
  sections.back() = std::make_unique<OffByOneSection>(std::move(sections.back()));
  support::log_warn("pdfkiln::cos::doc", "repaired off-by-one error in xref table");
}

std::uint64_t highest_object_number(const XrefSections& sections) {
  std::uint64_t highest = 0;
  // Each section contributes its own highest number, and an empty list gives 0.
  for (const auto& section : sections) highest = std::max(highest, section->max_object_number());
  return highest;
}

XrefLookup lookup_in_sections(const XrefSections& sections, IndirectId id) {
  // Sections are asked in list order, and the first answer other than not found wins, a free
  // answer included, so an earlier section hides a later one.
  for (const auto& section : sections) {
    XrefLookup answer = section->lookup_checked(id.object, id.generation);
    if (!std::holds_alternative<xref::NotFound>(answer)) return answer;
  }
  return xref::NotFound{};
}

}  // namespace pdfkiln::cos
