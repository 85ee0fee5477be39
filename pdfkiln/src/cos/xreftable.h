#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "pdfkiln/src/cos/object.h"
#include "pdfkiln/src/parsestate.h"
#include "pdfkiln/src/io/reader.h"

// One cross-reference section answers where an object lives. A document's sections are
// asked newest first; the first answer that is not NotFound decides.
namespace pdfkiln::cos {

namespace xref {
struct NotFound {
  friend bool operator==(const NotFound&, const NotFound&) = default;
};
struct Free {
  friend bool operator==(const Free&, const Free&) = default;
};
// The offset counts from the "%PDF-" header.
struct Offset {
  std::uint64_t offset = 0;
  std::uint32_t generation = 0;
  friend bool operator==(const Offset&, const Offset&) = default;
};
struct Compressed {
  std::uint64_t stream = 0;  // object number of the object stream
  std::uint64_t index = 0;
  friend bool operator==(const Compressed&, const Compressed&) = default;
};
}  // namespace xref

using XrefLookup = std::variant<xref::NotFound, xref::Free, xref::Offset, xref::Compressed>;
// The located forms, for the entries of a new section.
using XrefEntry = std::variant<xref::Offset, xref::Compressed>;

class XrefSection {
 public:
  virtual ~XrefSection() = default;
  virtual XrefLookup lookup(std::uint64_t object) const = 0;
  // The highest object number the section describes.
  virtual std::uint64_t max_object_number() const = 0;
  // The runs of object numbers the section has rows for: each run's first number and
  // how many follow, in order.
  virtual std::vector<std::pair<std::uint64_t, std::uint64_t>> numbered_runs() const = 0;
  // True for a classic table, false for a cross-reference stream.
  virtual bool is_table() const = 0;
  // As lookup, but an Offset entry of another generation is NotFound.
  XrefLookup lookup_checked(std::uint64_t object, std::uint32_t generation) const;
};

using XrefSections = std::vector<std::unique_ptr<XrefSection>>;

// A classic table: rows of 20 bytes each (the row as the file holds it, its line end made
// two bytes long), parsed when looked up.
class XrefTableSection final : public XrefSection {
 public:
  explicit XrefTableSection(std::map<std::uint64_t, Bytes> subsections) : subsections_(std::move(subsections)) {}
  XrefLookup lookup(std::uint64_t object) const override;
  std::uint64_t max_object_number() const override;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> numbered_runs() const override;
  bool is_table() const override { return true; }

 private:
  std::map<std::uint64_t, Bytes> subsections_;  // first object number -> rows
};

// A cross-reference stream: entries of the three /W widths, kept raw.
class XrefStreamSection final : public XrefSection {
 public:
  // The widths must not sum to 0 (read_xref_section refuses such a stream).
  XrefStreamSection(std::array<std::uint8_t, 3> widths, std::map<std::uint64_t, Bytes> subsections);
  XrefLookup lookup(std::uint64_t object) const override;
  std::uint64_t max_object_number() const override;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> numbered_runs() const override;
  bool is_table() const override { return false; }

 private:
  std::array<std::uint8_t, 3> widths_;
  std::size_t entry_length_;
  std::map<std::uint64_t, Bytes> subsections_;
};

// A classic table numbered one too late: object n is answered by row n + 1.
class OffByOneSection final : public XrefSection {
 public:
  explicit OffByOneSection(std::unique_ptr<XrefSection> inner) : inner_(std::move(inner)) {}
  XrefLookup lookup(std::uint64_t object) const override;
  std::uint64_t max_object_number() const override;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> numbered_runs() const override;
  bool is_table() const override { return inner_->is_table(); }

 private:
  std::unique_ptr<XrefSection> inner_;
};

struct XrefSectionAndTrailer {
  std::unique_ptr<XrefSection> section;
  Dictionary trailer;
};

// Reads the table or cross-reference stream at the reader's position (a file offset).
Result<XrefSectionAndTrailer> read_xref_section(SeekReader& reader, const std::string& path);
// The subsections of a classic table; the state stands before "xref". Rows may end in
// one, two or three line-end bytes, the same in the whole subsection; a subsection whose
// rows read at no such length refuses the table.
IoResult<XrefTableSection> parse_xref_table(ParseState& state);
IoResult<std::array<std::uint8_t, 3>> parse_xref_stream_widths(const Dictionary& dictionary);
IoResult<std::vector<std::pair<std::uint64_t, std::uint64_t>>> parse_xref_stream_index(const Dictionary& dictionary);

// /Prev as a whole number (negative as 0, saturating); none when missing or no number.
std::optional<std::uint64_t> prev_offset(const Dictionary& trailer);
// Wraps the last section when its numbering starts one too late.
void repair_off_by_one(XrefSections& sections);
// The greatest max_object_number of the sections; 0 for none.
std::uint64_t highest_object_number(const XrefSections& sections);

// The first answer of the sections, newest first, that is not NotFound.
XrefLookup lookup_in_sections(const XrefSections& sections, IndirectId id);

}  // namespace pdfkiln::cos
