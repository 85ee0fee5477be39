/*
 * Arm moves from the worker to the window's thread through CallAfter, stores the flusher and
 * starts the periodic timer if it is idle; Notify stops the timer when a flush posts nothing.
 */
#include "deskmill/src/gui/progress/flush_timer.h"

namespace deskmill::gui {

void FlushTimer::Arm(ProgressFlusher flusher) {
  window_.CallAfter([this, flusher = std::move(flusher)] {
    flusher_ = flusher;
    // A timer that is already running keeps its period; only the flusher it calls is replaced.
    if (!IsRunning()) Start(static_cast<int>(kFlushPeriod.count()));
  });
}

void FlushTimer::Notify() {
  if (!flusher_ || !flusher_->Flush()) Stop();
}

}  // namespace deskmill::gui
