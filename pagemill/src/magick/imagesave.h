#pragma once

#include <filesystem>

#include "pagemill/src/server/pending_save.h"
#include "pagemillcore/src/server/bindings.h"
#include "pagemillcore/src/server/failure.h"

namespace pagemill::magick {

// "/nbl/save" of a stamped image: the stamped file takes the target's place (the
// image's own path when the target is empty) and the image goes, unless it is the very
// file now at the target; when that cannot be told, nothing is removed and the error is
// the answer, since the image may be the only copy of the stamped result. A target that
// holds another file, and an image that changed since the stamp read it, are refused
// before anything moves.
pagemillcore::server::HandlerResult<numbrell::SaveResponse> save_image(server::PendingSave::Image pending,
                                                                       const std::filesystem::path& target);

}  // namespace pagemill::magick
