#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "pagemill/src/common/font_map.h"
#include "pagemill/src/common/handler_types.h"
#include "pagemill/src/stamp/document.h"
#include "protocol/src/bindings.h"
#include "support/src/result.h"

namespace pagemill::stamp {

// Stamps an image (a TIFF or JPEG file) through ImageMagick.
using ImageStamper =
    std::function<support::Result<common::Stamped>(const numbrell::StampRequest&, const common::FontMap&)>;

// "/nbl/stamp": a PDF by its extension "pdf" in any letter case, an image by one of the
// image extensions, anything else UnknownFileFormat. Nothing is written to the file:
// the stamped result is kept for "/nbl/save". The file is read under a shared lock (see
// document_lock.h), so that no other server's save or undo changes it meanwhile.
common::HandlerResult<common::Stamped> handle_stamp(const numbrell::StampRequest& request, const common::FontMap& fonts,
                                                    const ImageStamper& stamp_image);

// The PDF road with the stamp date and the random source given, so that a test can fix
// both.
common::HandlerResult<common::Stamped> stamp_pdf(const numbrell::StampRequest& request,
                                                 const std::filesystem::path& path, std::string_view date_text,
                                                 const RandomText& random);

}  // namespace pagemill::stamp
