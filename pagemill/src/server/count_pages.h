#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

#include "pagemill/src/magick/image_pages.h"
#include "pagemillcore/src/answers/failure.h"
#include "protocol/src/bindings.h"
#include "support/src/result.h"

namespace pagemill::server {

// How many frames of an image are pages, as ImageMagick reports them, and whether it
// carries a stamp of ours (see magick::count_image_pages).
using ImagePageCounter = std::function<support::Result<magick::ImagePages>(const std::filesystem::path&)>;

// Pages of a PDF (those its page tree holds, whatever its /Count says) or frames of a
// TIFF or JPEG image; any other extension is UnknownFileFormat. A document is also told
// as stamped when it carries a stamp of ours that a new one would be drawn over. Writes
// nothing, and reads under a shared lock as a stamp does (see document_lock.h). Serves
// "/nbl/countpages" and the count-pages command alike.
pagemillcore::answers::HandlerResult<numbrell::CountPagesResponse> count_pages(
    const numbrell::CountPagesRequest& request, const ImagePageCounter& count_image_pages);

}  // namespace pagemill::server
