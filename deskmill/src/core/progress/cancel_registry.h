#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/src/event.h"

namespace deskmill {

// What a window calls to stop a worker.
class ProgressCallback {
 public:
  virtual ~ProgressCallback() = default;
  virtual void Cancel() = 0;
};

// Sets a worker's cancel flag from 0 to 1; a flag once set stays set. The flag is
// shared so that a window holding the callback after its worker has gone sets a flag
// nobody reads instead of freed memory. The wake event, when given, is set with the
// flag, so that a worker waiting for a server that never answers wakes at once.
class ProgressCancelCallback final : public ProgressCallback {
 public:
  explicit ProgressCancelCallback(std::shared_ptr<std::atomic<std::int32_t>> flag,
                                  std::shared_ptr<const platform::Event> wake = nullptr)
      : flag_(std::move(flag)), wake_(std::move(wake)) {}
  void Cancel() override;

 private:
  std::shared_ptr<std::atomic<std::int32_t>> flag_;
  std::shared_ptr<const platform::Event> wake_;
};

// The window's side of cancelling: the callbacks its workers registered and whether the
// user has asked to cancel. A cancel asked for before a worker registers reaches that
// worker as it registers, so no worker can miss it. Safe for use from any thread.
class CancelRegistry {
 public:
  // Cancels the callback at once when a cancel was already asked for.
  void Register(std::shared_ptr<ProgressCallback> callback);
  // One-way: cancels every callback registered so far and every later one.
  void RequestCancel();
  bool IsCancelRequested() const { return requested_.load(); }

 private:
  mutable std::mutex mutex_;
  std::atomic<bool> requested_{false};
  std::vector<std::shared_ptr<ProgressCallback>> callbacks_;
};

}  // namespace deskmill
