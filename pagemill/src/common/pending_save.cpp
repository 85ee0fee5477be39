/*
 * Names the stamped file of a pending save from whichever variant it holds: the PDF's path or the
 * original image.
 */
#include "pagemill/src/common/pending_save.h"

#include "pdfkiln/src/cos/doc.h"

namespace pagemill::common {

const std::filesystem::path& PendingSave::document_path() const {
  if (const auto* pdf = std::get_if<Pdf>(&result)) return pdf->document->path();
  return std::get<Image>(result).original;
}

}  // namespace pagemill::common
