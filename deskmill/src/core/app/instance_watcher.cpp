/*
 * Starts a thread at construction that waits on the instance signal until stop_ is set. On each
 * wake-up it checks the settings store for a pending request, announces it through
 * request_waiting, and then calls bring_forward unless the request is an undo.
 */
#include "deskmill/src/core/app/instance_watcher.h"

#include "deskmill/src/core/app/command_line_request.h"
#include "support/src/log.h"

namespace deskmill {

// thread_ is the last member, so every member Run reads is built before the thread starts.
InstanceWatcher::InstanceWatcher(platform::InstanceSignal signal, CRWRegistry& registry, Callbacks callbacks)
    : signal_(std::move(signal)), registry_(registry), callbacks_(std::move(callbacks)), thread_([this] { Run(); }) {}

InstanceWatcher::~InstanceWatcher() { Stop(); }

void InstanceWatcher::Stop() {
  if (!thread_.joinable()) return;
  stop_.set();
  thread_.join();
}

void InstanceWatcher::Run() {
  for (;;) {
    const auto woken = signal_.wait(stop_);
    if (!woken.ok()) {
      support::log_warn("deskmill::instance", "later starts can no longer reach this one: {}", woken.error().message);
      return;
    }
    // A wait that ends without the signal (stop_ was set) ends the thread with no warning.
    if (!woken.value()) return;
    if (HasPendingRequest(registry_)) {
      const bool undo = PendingRequestIsUndo(registry_);
      callbacks_.request_waiting();
      if (undo) continue;
    }
    callbacks_.bring_forward();
  }
}

}  // namespace deskmill
