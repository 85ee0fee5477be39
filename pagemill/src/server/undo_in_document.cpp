/*
 * Answers every undo of a PDF within its document with the NoUndoHistory error, whatever file and
 * path it is given.
 */
#include "pagemill/src/server/undo_in_document.h"

namespace pagemill::server {

pagemillcore::server::HandlerResult<numbrell::UndoResponse> undo_pdf_in_document(
    std::unique_ptr<pdfkiln::File>, const std::filesystem::path&) {
  return pagemillcore::server::error::with_code(numbrell::NoUndoHistory);
}

}  // namespace pagemill::server
