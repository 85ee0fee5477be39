/*
 * Holds a document's server lease for the length of a scope and hands it back to the pool when
 * destroyed.
 */
#include "deskmill/src/core/document_lease.h"

#include <exception>

#include "deskmill/src/core/progress_reporter.h"
#include "deskmill/src/core/text.h"

namespace deskmill {

DocumentLease::DocumentLease(DocumentEntry document, ServerLeases& pool, std::uint64_t lease,
                             ProgressReporter& reporter)
    : document_(std::move(document)), pool_(pool), lease_(lease), reporter_(reporter) {}

DocumentLease::~DocumentLease() {
  // A lease marked done is released. Otherwise the server is restarted, and a failure of that
  // restart is logged rather than thrown out of the destructor.
  if (done_) {
    pool_.release(lease_);
    return;
  }
  try {
    pool_.restart(lease_);
  } catch (const std::exception& failure) {
    reporter_.Log(Utf8ToWide(failure.what()));
  }
}

}  // namespace deskmill
