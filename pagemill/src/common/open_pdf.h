#pragma once

#include <filesystem>

#include "pagemill/src/common/stamped_version.h"
#include "pagemillcore/src/answers/failure.h"
#include "pdfkiln/src/cos/doc.h"

namespace pagemill::common {

// A PDF opened to be read, and the file it was read from, as it was then, under a shared
// lock (see document_lock.h) until `source.file` unlocks or goes.
struct OpenPdf {
  pdfkiln::cos::Document document;
  StampSource source;
};

// Opens a PDF to count or stamp it. A file whose last update is our save cut off midway
// (the server was stopped during it) is refused as Corrupt with a note that names undo:
// readers see the document without that save, and a stamp on top would bury the broken
// tail under a new update. Undo gives the document back as it was before that save.
pagemillcore::answers::HandlerResult<OpenPdf> open_pdf(const std::filesystem::path& path);

}  // namespace pagemill::common
