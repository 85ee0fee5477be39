#pragma once

#include <cstdint>
#include <span>

#include "pdfkiln/src/cos/doc.h"
#include "pdfkiln/src/pdf/page_geometry.h"
#include "pdfkiln/src/render.h"

namespace pdfkiln::pdf {

// What page content leaves open at its end. Whatever is drawn after it is drawn inside
// these: in a saved state that may be scaled or clipped to nothing, in a text object
// that may draw invisibly, in a marked-content section that may be hidden.
struct OpenContentState {
  std::uint64_t saved_states = 0;  // "q" without its "Q"
  bool in_text_object = false;     // "BT" without its "ET"
  std::uint64_t marked_sections = 0;  // "BMC" or "BDC" without its "EMC"

  friend bool operator==(const OpenContentState&, const OpenContentState&) = default;
};

// Follows the operators of the content after `before`. Operands, strings, comments,
// dictionaries and inline image data are passed over; a "Q", "ET" or "EMC" with
// nothing open is ignored, as viewers ignore it.
OpenContentState scan_content(std::span<const std::uint8_t> content, OpenContentState before = {});

// What the content streams of the page on top of the stack leave open, read in their
// order as viewers read them. A stream that cannot be decoded counts as far as it can
// be read.
Result<OpenContentState> page_open_state(cos::Document& document, const PageStack& stack);

// Ends what is open, innermost first: "ET", an "EMC" per section, a "Q" per state.
// Nothing at all when nothing is open.
Result<void> write_closing_operators(const OpenContentState& open, ByteSink& sink);

}  // namespace pdfkiln::pdf
