#pragma once

#include <filesystem>

#include "pagemill/src/magick/fontmap.h"
#include "pagemill/src/magick/runner.h"
#include "pagemill/src/server/handlers.h"
#include "pagemillcore/src/server/bindings.h"
#include "support/src/result.h"

namespace pagemill::magick {

// The image road of "/nbl/stamp": keeps an undo copy of the TIFF or JPEG, draws the
// i-th stamp on its i-th frame through ImageMagick into a new file beside it, and gives
// the counts with the pending save of both paths. The image itself is not touched. The
// new file must read back with every frame at the size the script gives it; otherwise,
// and when ImageMagick fails or overruns its time limit, the new file is removed and
// the stamp fails.
support::Result<server::Stamped> stamp_image(const numbrell::StampRequest& request, const FontMap& fonts,
                                             const MagickTimeLimits& limits = {});

// The file that a script writing to `output` left: `output` itself. When ImageMagick
// split the frames into "stem-0.ext", "stem-1.ext", ... instead, the pieces are removed
// and the stamp is Corrupt: saving one of them would lose the other frames.
support::Result<std::filesystem::path> stamped_output(const std::filesystem::path& output);

}  // namespace pagemill::magick
