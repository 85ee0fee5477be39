#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "pdfkiln/src/cos/object.h"
#include "pdfkiln/src/io/reader.h"

namespace pdfkiln::cos {

// The rows of a decoded cross-reference stream, still raw: per subsection of /Index,
// its first object number and the bytes of its complete rows.
struct XrefStreamRows {
  std::array<std::uint8_t, 3> widths{};
  std::map<std::uint64_t, Bytes> subsections;
};

// (first object number, count) pairs of /Index.
using XrefStreamIndex = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

// Cuts decoded data into rows of the summed widths. Never fails: data that ends early
// keeps the complete rows (with a warning), and surplus data is counted and logged.
// A later subsection with the same first number replaces the earlier one.
XrefStreamRows read_xref_stream_rows(Reader& decoded, const XrefStreamIndex& index,
                                     std::array<std::uint8_t, 3> widths);

}  // namespace pdfkiln::cos
