#pragma once

#include <cstdint>

#include "pagemillcore/src/server/bindings.h"
#include "pdfkiln/src/pdf/text_block.h"

// Where on the displayed page a stamp sits. A location number that the schema does not
// define is read as BottomCenter, as the image stamper reads it.
namespace pagemill::server {

numbrell::Location stamp_location(std::int32_t location_number);
pdfkiln::pdf::TextAlignment stamp_alignment(numbrell::Location location);

}  // namespace pagemill::server
