#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "pdfkiln/src/cos/doc.h"
#include "pdfkiln/src/cos/whole_decoder.h"

namespace pdfkiln::pdf {

// The keys a stream's decode reads.
inline constexpr std::array<const char*, 3> kDecodeKeys = {"Length", "Filter", "DecodeParms"};

// Whether the keys a content stream's decode reads are all given directly, as nearly
// every producer writes them: the stream's own dictionary then serves the decode.
bool decode_keys_direct(const cos::Stream& stream);

// The first `length` raw bytes of a stream kept in the file, read whole into the
// decoder's buffer (valid until its next use); none for a stream in memory, a closed
// file, data too long to read whole, or a read that fails.
std::optional<std::span<const std::uint8_t>> read_whole_raw(cos::Document& document, const cos::Stream& stream,
                                                            std::uint64_t length, cos::WholeDecoder& decoder);

}  // namespace pdfkiln::pdf
