#pragma once

#include "deskmill/src/core/pool/server_pool.h"

namespace deskmill::testing {

// Leases the next idle server, waiting for one as the runs do: IoException when no
// server is left and none can be started, UserCanceledException when `cancel` is set.
inline LeaseId AcquireWaiting(ServerPool& pool, const platform::Event* cancel) {
  for (;;) {
    if (const LeaseId lease = pool.acquire(); lease != 0) return lease;
    pool.awaitAnswer({}, true, cancel);
  }
}

}  // namespace deskmill::testing
