#include "deskmill/src/core/pool/lease_end.h"

#include <exception>
#include <string>

#include "deskmill/src/core/app/text.h"
#include "deskmill/src/core/progress/progress_reporter.h"

namespace deskmill {

void EndLease(ServerLeases& leases, std::uint64_t lease, bool trusted, ProgressReporter& reporter) {
  if (trusted) {
    leases.release(lease);
    return;
  }
  try {
    leases.restart(lease);
  } catch (const std::exception& failure) {
    reporter.Log(Utf8ToWide("A stamping server could not be started to replace one; the work goes on without it. (" +
                            std::string(failure.what()) + ")"));
  }
}

}  // namespace deskmill
