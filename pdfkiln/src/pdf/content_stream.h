#pragma once

#include <cstdint>
#include <span>

#include "pdfkiln/src/cos/deflate.h"
#include "pdfkiln/src/cos/object.h"
#include "support/src/result.h"

namespace pdfkiln::pdf {

// A content stream held in memory: 20 bytes or fewer are stored as they are, longer
// content is Flate-compressed by the given compressor.
support::Result<cos::Stream> make_content_stream(cos::Deflater& deflater, std::span<const std::uint8_t> bytes);

}  // namespace pdfkiln::pdf
