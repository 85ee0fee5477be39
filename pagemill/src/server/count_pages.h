#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

#include "pagemillcore/src/server/failure.h"
#include "protocol/src/bindings.h"
#include "support/src/result.h"

namespace pagemill::server {

// How many frames an image has, as ImageMagick reports them.
using ImageFrameCounter = std::function<support::Result<std::uint32_t>(const std::filesystem::path&)>;

// Pages of a PDF (those its page tree holds, whatever its /Count says) or frames of a
// TIFF or JPEG image; any other extension is UnknownFileFormat. A PDF is also told as
// stamped when it carries a stamp of ours that a new one would be drawn over. Writes
// nothing, and reads under a shared lock as a stamp does (see document_lock.h). Serves
// "/nbl/countpages" and the count-pages command alike.
pagemillcore::server::HandlerResult<numbrell::CountPagesResponse> count_pages(
    const numbrell::CountPagesRequest& request, const ImageFrameCounter& count_image_frames);

}  // namespace pagemill::server
