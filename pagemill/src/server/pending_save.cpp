/*
 * Implements how a stamped copy is removed and where it can be found, and which file a pending
 * save was stamped from. Both move-assignment and the destructor go through remove(): it closes
 * the descriptor first and then unlinks a named copy. An unnamed copy therefore vanishes with its
 * descriptor, and a released copy, whose name is empty, is left in place.
 */
#include "pagemill/src/server/pending_save.h"

#include <unistd.h>

#include <cerrno>

#include "pdfkiln/src/cos/doc.h"
#include "support/src/io_error.h"
#include "support/src/log.h"

namespace pagemill::server {

PendingSave::StampedCopy& PendingSave::StampedCopy::operator=(StampedCopy&& other) noexcept {
  remove();
  file_ = std::move(other.file_);
  name_ = std::exchange(other.name_, {});
  return *this;
}

std::filesystem::path PendingSave::StampedCopy::path() const {
  // A named copy returns its name. A copy with neither a name nor a descriptor returns the empty
  // name. Only an open unnamed copy goes through the descriptor table; descriptor 7, for example,
  // gives /proc/self/fd/7.
  if (!name_.empty() || file_.get() < 0) return name_;
  return std::filesystem::path("/proc/self/fd") / std::to_string(file_.get());
}

void PendingSave::StampedCopy::remove() {
  file_.reset();
  // A copy that is already gone (ENOENT) raises no warning. Any other failure is only logged,
  // since this runs from the destructor and from move-assignment, which report nothing.
  if (name_.empty() || ::unlink(name_.c_str()) == 0 || errno == ENOENT) return;
  support::log_warn("pagemill::server", "Could not remove the discarded stamped copy {}: {}", name_.string(),
                    support::IoError::from_errno(errno).message);
}

const std::filesystem::path& PendingSave::document_path() const {
  if (const auto* pdf = std::get_if<Pdf>(&result)) return pdf->document->path();
  return std::get<Image>(result).original;
}

}  // namespace pagemill::server
