#include "deskmill/src/core/pool/request_loop.h"

#include "deskmill/src/core/app/exceptions.h"

namespace deskmill {

void RunRequestLoop(ServerLeases& leases, const platform::Event& cancel, RequestQueue& queue) {
  for (;;) {
    if (cancel.is_set()) throw UserCanceledException();
    const bool to_send = queue.HasRequestToSend();
    if (to_send) {
      // Throughput comes from the servers working side by side: an idle one gets work
      // before any answer is taken.
      if (const std::uint64_t lease = leases.acquire(); lease != 0) {
        queue.SendNext(lease);
        continue;
      }
    }
    if (queue.TakeSettled()) continue;
    const std::vector<std::uint64_t> awaited = queue.AwaitedAnswers();
    if (!to_send && awaited.empty()) return;
    if (const std::uint64_t ready = leases.awaitAnswer(awaited, to_send, &cancel); ready != 0)
      queue.TakeAnswer(ready);
  }
}

}  // namespace deskmill
