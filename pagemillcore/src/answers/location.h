#pragma once

#include <cstdint>
#include <optional>

#include "protocol/src/bindings.h"

// Where on the displayed page a stamp sits, as the request numbers it.
namespace pagemillcore::answers {

// The location for 0 to 5; any other number, negative ones included, is none.
std::optional<numbrell::Location> location_from_i32(std::int32_t number);

// The location both stampers place a stamp at: a number the schema does not define
// reads as BottomCenter, so that an image and a PDF of one request agree.
numbrell::Location stamp_location(std::int32_t number);

// Whether a stamp sits at the top edge: TopLeft, TopCenter and TopRight.
bool is_top(numbrell::Location location);

}  // namespace pagemillcore::answers
