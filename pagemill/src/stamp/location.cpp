/*
 * Turns a requested location number into a stamp location, and a location into the alignment of
 * the stamp's lines, so that the text hugs the side its corner names.
 */
#include "pagemill/src/stamp/location.h"

#include "pagemillcore/src/server/os_string.h"

namespace pagemill::server {

using pdfkiln::pdf::TextAlignment;

numbrell::Location stamp_location(std::int32_t location_number) {
  return pagemillcore::server::location_from_i32(location_number).value_or(numbrell::BottomCenter);
}

TextAlignment stamp_alignment(numbrell::Location location) {
  switch (location) {
    case numbrell::TopLeft:
    case numbrell::BottomLeft:
      return TextAlignment::Left;
    case numbrell::TopRight:
    case numbrell::BottomRight:
      return TextAlignment::Right;
    // Every other location, BottomCenter among them, centres its lines.
    default:
      return TextAlignment::Center;
  }
}

}  // namespace pagemill::server
