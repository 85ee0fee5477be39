#pragma once

#include <filesystem>
#include <functional>

#include "pagemillcore/src/server/failure.h"
#include "protocol/src/bindings.h"

namespace pagemill::server {

// Restores an image from its undo copy; the answer names the restored file when it is
// not the stamped one.
using ImageUndo =
    std::function<pagemillcore::server::HandlerResult<numbrell::UndoResponse>(const std::filesystem::path&)>;

// "/nbl/undo": takes back the last stamp of a PDF (by its extension "pdf" in any letter
// case) or of an image, and gives the document its earlier name back when it had one.
// A PDF that ends in our own save, whole or cut off by a crash, is cut back at that
// save's undo marker; any other stamped PDF has the records that stamping left in it
// reversed.
pagemillcore::server::HandlerResult<numbrell::UndoResponse> handle_undo(const numbrell::UndoRequest& request,
                                                                        const ImageUndo& undo_image);

}  // namespace pagemill::server
