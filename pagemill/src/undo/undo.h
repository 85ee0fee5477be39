#pragma once

#include <filesystem>
#include <functional>

#include "pagemillcore/src/answers/failure.h"
#include "protocol/src/bindings.h"

namespace pagemill::undo {

// Restores an image from its undo copy; the answer names the restored file when it is
// not the stamped one.
using ImageUndo =
    std::function<pagemillcore::answers::HandlerResult<numbrell::UndoResponse>(const std::filesystem::path&)>;

// "/nbl/undo": takes back the last stamp of a PDF (by its extension "pdf" in any letter
// case) or of an image, and gives the document its earlier name back when it had one.
// A PDF that ends in our own save, whole or cut off by a crash, is cut back at that
// save's undo marker; any other stamped PDF has the records that stamping left in it
// reversed. The file is locked against our other servers (see document_lock.h) from
// before its end is read until the answer, so two undos of one file at once take off
// its two newest saves, or the second finds nothing more to take.
pagemillcore::answers::HandlerResult<numbrell::UndoResponse> handle_undo(const numbrell::UndoRequest& request,
                                                                         const ImageUndo& undo_image);

}  // namespace pagemill::undo
