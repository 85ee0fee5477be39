#pragma once

#include <filesystem>
#include <vector>

#include "pagemill/src/magick/identify.h"
#include "support/src/result.h"

namespace pagemill::magick {

// The most pixels an image may claim in its header before it is refused, before a
// pixel is decoded: a few hundred bytes can claim a picture whose decoding fills the
// disk. Real scans stay well below: a page of 11 x 17 inches at 600 dpi holds 67
// megapixels, sixty letter pages at 300 dpi 505.
struct ImageLimits {
  double frame_pixels = 150e6;
  double image_pixels = 2000e6;
};

// The image's frames, or OtherIoError saying which limit they pass.
support::Result<void> refuse_oversized(const std::filesystem::path& image, const std::vector<PageInfo>& frames,
                                       const ImageLimits& limits = {});

}  // namespace pagemill::magick
