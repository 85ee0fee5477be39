#pragma once

#include <filesystem>

#include "pagemill/src/common/font_map.h"
#include "pagemill/src/common/handler_types.h"
#include "pagemill/src/magick/runner.h"
#include "protocol/src/bindings.h"
#include "support/src/result.h"

namespace pagemill::magick {

// The image road of "/nbl/stamp": keeps an undo copy of the TIFF or JPEG, draws the
// i-th stamp on its i-th frame through ImageMagick into a new stamped copy beside it,
// and gives the counts with the pending save of both. The image itself is not touched,
// and ImageMagick sees neither its name nor the copy's. The pages are stamped, and the
// copy holds them only: a TIFF's thumbnails and masks are left out. An image that is
// read-only, of another kind than its name says, larger than ImageLimits, or whose
// stamps would not lie whole and readable on their pages is refused before anything is
// written. The copy must read back with every frame at the size the script
// gives it; otherwise, and when ImageMagick fails or overruns its time limit, it goes
// and the stamp fails.
support::Result<common::Stamped> stamp_image(const numbrell::StampRequest& request, const common::FontMap& fonts,
                                             const MagickTimeLimits& limits = {});

}  // namespace pagemill::magick
