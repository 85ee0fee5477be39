#pragma once

#include <cstdint>
#include <span>

#include "pdfkiln/src/cos/doc.h"

namespace pdfkiln::pdf {

// Stores a new content stream under the id: 20 bytes or fewer as they are, longer
// content Flate-compressed (see Document::store_flate_stream).
void store_content_stream(cos::Document& document, cos::IndirectId id, std::span<const std::uint8_t> bytes);

}  // namespace pdfkiln::pdf
