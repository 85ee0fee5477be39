#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "pagemill/src/magick/identify.h"
#include "protocol/src/bindings.h"
#include "support/src/result.h"

namespace pagemill::magick {

// The box a stamp's text takes, in pixels, drawn at `pixel_size`: never smaller than
// what ImageMagick draws with the Liberation fonts, which have the widths of the
// standard fonts they stand for. A character that the font's widths do not know, and
// every character of a font that is not a standard one, is taken as wide as the size.
struct TextExtent {
  double width = 0;
  double height = 0;
};
TextExtent stamp_text_extent(std::string_view text, std::string_view font_name, double pixel_size);

// Whether the stamp stands in the middle of its edge. ImageMagick moves such a stamp
// sideways by its offset too, as it moves a corner's stamp away from the corner.
bool is_centred(numbrell::Location location);

// As on a PDF page, each stamp must lie whole on its page, and be large enough there to
// be read: a stamp that does not is refused as BadRequest, naming the page and its
// frame's size, before anything is written.
support::Result<void> refuse_unfit_stamps(const std::vector<PageInfo>& frames,
                                          const google::protobuf::RepeatedPtrField<numbrell::StampSpec>& specs,
                                          std::string_view font_name);

}  // namespace pagemill::magick
