/*
 * Translates a stored placement code into a numbrell location; any code but the five listed,
 * bottom centre among them, gives bottom centre.
 */
#include "deskmill/src/core/templates/stamp_location.h"

namespace deskmill {

numbrell::Location LocationOfCode(int code) {
  switch (code) {
    case kTopLeft: return numbrell::TopLeft;
    case kTopCenter: return numbrell::TopCenter;
    case kTopRight: return numbrell::TopRight;
    case kBottomLeft: return numbrell::BottomLeft;
    case kBottomRight: return numbrell::BottomRight;
    default: return numbrell::BottomCenter;
  }
}

}  // namespace deskmill
