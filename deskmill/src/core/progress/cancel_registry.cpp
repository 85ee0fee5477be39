/*
 * Implements one-way cancellation: a callback moves its shared flag from 0 to 1 and wakes its
 * worker. The registry cancels every callback registered so far, and any registered later.
 */
#include "deskmill/src/core/progress/cancel_registry.h"

namespace deskmill {

void ProgressCancelCallback::Cancel() {
  std::int32_t expected = 0;
  flag_->compare_exchange_strong(expected, 1);
  if (wake_) wake_->set();
}

void CancelRegistry::Register(std::shared_ptr<ProgressCallback> callback) {
  {
    const std::lock_guard lock(mutex_);
    if (!requested_.load()) {
      callbacks_.push_back(std::move(callback));
      return;
    }
  }
  callback->Cancel();
}

void CancelRegistry::RequestCancel() {
  std::vector<std::shared_ptr<ProgressCallback>> to_cancel;
  {
    const std::lock_guard lock(mutex_);
    // Only the first request swaps out and cancels the callbacks.
    if (requested_.exchange(true)) return;
    to_cancel.swap(callbacks_);
  }
  for (const auto& callback : to_cancel) callback->Cancel();
}

}  // namespace deskmill
