#pragma once

#include "pdfkiln/src/pdf/text_block.h"
#include "protocol/src/bindings.h"

namespace pagemill::stamp {

// How the lines of a stamp's text block line up: with the page edge its location names,
// centred for the middle locations.
pdfkiln::pdf::TextAlignment stamp_alignment(numbrell::Location location);

}  // namespace pagemill::stamp
