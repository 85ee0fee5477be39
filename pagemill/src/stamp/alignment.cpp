/*
 * Maps a stamp location to its line alignment: left corners to left, right corners to right, and
 * every other location to centred.
 */
#include "pagemill/src/stamp/alignment.h"

namespace pagemill::stamp {

using pdfkiln::pdf::TextAlignment;

TextAlignment stamp_alignment(numbrell::Location location) {
  switch (location) {
    case numbrell::TopLeft:
    case numbrell::BottomLeft:
      return TextAlignment::Left;
    case numbrell::TopRight:
    case numbrell::BottomRight:
      return TextAlignment::Right;
    default:
      return TextAlignment::Center;
  }
}

}  // namespace pagemill::stamp
