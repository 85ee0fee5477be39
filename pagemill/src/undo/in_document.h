#pragma once

#include <filesystem>
#include <memory>

#include "pagemillcore/src/answers/failure.h"
#include "pdfkiln/src/io/file.h"
#include "protocol/src/bindings.h"

namespace pagemill::undo {

// Undo of a stamped PDF that does not end in our own save (another program rewrote
// it, or appended its own update after ours): the records that stamping keeps inside
// the document are reversed and saved as one more update, and the document gets its
// recorded old name back. NoUndoHistory, with the file untouched, when the document
// holds no records. Takes the open file over.
pagemillcore::answers::HandlerResult<numbrell::UndoResponse> undo_pdf_in_document(std::unique_ptr<pdfkiln::File> file,
                                                                                  const std::filesystem::path& path);

}  // namespace pagemill::undo
