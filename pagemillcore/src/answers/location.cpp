/*
 * Turns the request's stamp-location number into a Location: numbers the schema rejects give none,
 * which stamp_location reads as BottomCenter; is_top holds for the three top locations.
 */
#include "pagemillcore/src/answers/location.h"

namespace pagemillcore::answers {

std::optional<numbrell::Location> location_from_i32(std::int32_t number) {
  if (!numbrell::Location_IsValid(number)) return std::nullopt;
  return static_cast<numbrell::Location>(number);
}

numbrell::Location stamp_location(std::int32_t number) {
  return location_from_i32(number).value_or(numbrell::BottomCenter);
}

bool is_top(numbrell::Location location) {
  return location == numbrell::TopLeft || location == numbrell::TopCenter || location == numbrell::TopRight;
}

}  // namespace pagemillcore::answers
