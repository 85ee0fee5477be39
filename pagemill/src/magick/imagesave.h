#pragma once

#include <filesystem>

#include "pagemill/src/common/pending_save.h"
#include "pagemillcore/src/answers/failure.h"
#include "protocol/src/bindings.h"

namespace pagemill::magick {

// "/nbl/save" of a stamped image: the stamped file takes the image's place (an image
// with other names gets the stamp in its own file instead), synced, and then the
// target's name, when the target is another path (empty: the image's own); the image's
// old content stays in its undo copy. A rename that fails, or a claim on the undo copy
// that could not be removed, leaves the stamped image under its old name, which the
// error's note `saved_as` names. A target that holds another file, and an image that
// changed or lost its name since the stamp read it, are refused before anything moves.
// From that check until after the last rename, the image is locked against our other
// servers (see document_lock.h).
pagemillcore::answers::HandlerResult<numbrell::SaveResponse> save_image(common::PendingSave::Image pending,
                                                                        const std::filesystem::path& target);

}  // namespace pagemill::magick
