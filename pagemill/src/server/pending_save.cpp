#include "pagemill/src/server/pending_save.h"

#include <unistd.h>

#include <cerrno>

#include "pdfkiln/src/cos/doc.h"
#include "support/src/io_error.h"
#include "support/src/log.h"

namespace pagemill::server {

PendingSave::StampedCopy& PendingSave::StampedCopy::operator=(StampedCopy&& other) noexcept {
  remove();
  path_ = std::exchange(other.path_, {});
  return *this;
}

void PendingSave::StampedCopy::remove() {
  if (path_.empty() || ::unlink(path_.c_str()) == 0 || errno == ENOENT) return;
  support::log_warn("pagemill::server", "Could not remove the discarded stamped copy {}: {}", path_.string(),
                    support::IoError::from_errno(errno).message);
}

const std::filesystem::path& PendingSave::document_path() const {
  if (const auto* pdf = std::get_if<Pdf>(&result)) return pdf->document->path();
  return std::get<Image>(result).original;
}

}  // namespace pagemill::server
