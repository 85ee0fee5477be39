#pragma once

#include <cstdint>
#include <span>

#include "pdfkiln/src/cos/doc.h"
#include "pdfkiln/src/pdf/content_stream.h"
#include "pdfkiln/src/pdf/page_geometry.h"

namespace pdfkiln::pdf {

// Puts the prefix before and the suffix after the page's existing content, each as a
// new stream object (an empty one adds none). A /Contents array given by reference is
// changed in its own object; anything else makes the page's /Contents a new array in
// the last entry of the stack, which the page walk writes back.
Result<void> append_page_content(cos::Document& document, std::span<const std::uint8_t> prefix, PageStack& stack,
                                 std::span<const std::uint8_t> suffix);

}  // namespace pdfkiln::pdf
