#pragma once

#include <filesystem>

#include "pagemillcore/src/server/failure.h"
#include "pdfkiln/src/cos/doc.h"

namespace pagemill::server {

// Opens a PDF to count or stamp it. A file whose last update is our save cut off midway
// (the server was stopped during it) is refused as Corrupt with a note that names undo:
// readers see the document without that save, and a stamp on top would bury the broken
// tail under a new update. Undo gives the document back as it was before that save.
pagemillcore::server::HandlerResult<pdfkiln::cos::Document> open_pdf(const std::filesystem::path& path);

}  // namespace pagemill::server
