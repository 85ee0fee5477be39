#include "deskmill/src/core/pool/request_loop.h"

#include <chrono>
#include <optional>

#include <fmt/format.h>

#include "deskmill/src/core/app/exceptions.h"
#include "deskmill/src/core/progress/progress_reporter.h"

namespace deskmill {
namespace {

using Clock = std::chrono::steady_clock;

// The pool gives up a server that has not connected within 30 seconds and starts
// another; a run that has had no server for longer than that is waiting in vain.
constexpr std::chrono::seconds kServerWaitLimit{40};
// A wait for a server that lasts longer than this is told, so that the work does not
// seem to hang.
constexpr std::chrono::seconds kQuietServerWait{2};

int MillisecondsUntil(Clock::time_point when) {
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(
      std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now()).count(), 0));
}

// A wait for an idle server while nothing of the work is in flight: told after a
// moment, and ended after the limit.
class ServerWait {
 public:
  explicit ServerWait(ProgressReporter& reporter) : reporter_(reporter) {}

  void Reset() {
    waiting_ = false;
    told_ = false;
  }
  // Until a server is idle or the next thing to do is due.
  void Wait(ServerLeases& leases) {
    const Clock::time_point now = Clock::now();
    if (!waiting_) {
      since_ = now;
      waiting_ = true;
    }
    if (now >= since_ + kServerWaitLimit)
      throw NoServerLeftException(
          fmt::format("No stamping server became ready within {} seconds.", kServerWaitLimit.count()));
    if (!told_ && now >= since_ + kQuietServerWait) {
      reporter_.LogString(StringId::WaitingForServer, {std::string_view(std::to_string(kServerWaitLimit.count()))});
      told_ = true;
    }
    const Clock::time_point until = since_ + (told_ ? kServerWaitLimit : std::chrono::seconds(kQuietServerWait));
    leases.awaitAnswer({}, true, &reporter_.CancelEvent(), MillisecondsUntil(until));
  }

 private:
  ProgressReporter& reporter_;
  // A plain value and a flag: g++ takes an optional time point for uninitialised at -O2.
  bool waiting_ = false;
  Clock::time_point since_;
  bool told_ = false;
};

}  // namespace

void RunRequestLoop(ServerLeases& leases, ProgressReporter& reporter, RequestQueue& queue) {
  const platform::Event& cancel = reporter.CancelEvent();
  ServerWait server_wait(reporter);
  for (;;) {
    if (cancel.is_set()) throw UserCanceledException();
    const bool to_send = queue.HasRequestToSend();
    if (to_send) {
      // Throughput comes from the servers working side by side: an idle one gets work
      // before any answer is taken.
      if (const std::uint64_t lease = leases.acquire(); lease != 0) {
        server_wait.Reset();
        queue.SendNext(lease);
        continue;
      }
    }
    if (queue.TakeSettled()) continue;
    const std::vector<std::uint64_t> awaited = queue.AwaitedAnswers();
    if (!to_send && awaited.empty()) return;
    if (awaited.empty()) {
      server_wait.Wait(leases);
      continue;
    }
    // Servers are at work for this run: an answer may take as long as its document needs.
    server_wait.Reset();
    if (const std::uint64_t ready = leases.awaitAnswer(awaited, to_send, &cancel); ready != 0) queue.TakeAnswer(ready);
  }
}

}  // namespace deskmill
