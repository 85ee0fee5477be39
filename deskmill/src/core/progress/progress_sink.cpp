/*
 * Releases a waiting worker once: a shared promise set at most once through its once_flag.
 */
#include "deskmill/src/core/progress/progress_sink.h"

namespace deskmill {

ContinueSignal::ContinueSignal() : state_(std::make_shared<State>()) {}

void ContinueSignal::Signal() const {
  std::call_once(state_->given, [this] { state_->promise.set_value(); });
}

std::future<void> ContinueSignal::Wait() const { return state_->promise.get_future(); }

}  // namespace deskmill
