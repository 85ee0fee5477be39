#pragma once

#include <cstdint>

#include "deskmill/src/core/pool/server_leases.h"

namespace deskmill {

class ProgressReporter;

// Ends a lease. The server goes back to the pool only when its answer was complete and
// trusted; otherwise it may hold an unsaved stamp, an answer nobody reads or a broken
// connection, so it is replaced. A replacement that cannot be started is logged on
// `reporter`, and the work goes on with one server fewer.
void EndLease(ServerLeases& leases, std::uint64_t lease, bool trusted, ProgressReporter& reporter);

}  // namespace deskmill
