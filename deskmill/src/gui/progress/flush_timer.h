#pragma once

#include <wx/event.h>
#include <wx/timer.h>

#include <optional>

#include "deskmill/src/core/progress/progress_reporter.h"

namespace deskmill::gui {

// Posts a worker's buffered progress on its window's thread every kFlushPeriod until a
// flush finds nothing to post; the worker arms it again at its next buffered change.
// The Run page and the progress dialog each own one.
class FlushTimer final : public wxTimer {
 public:
  explicit FlushTimer(wxEvtHandler& window) : wxTimer(&window, kFlushTimerId), window_(window) {}
  ~FlushTimer() override { Stop(); }

  // Called on the worker's thread.
  void Arm(ProgressFlusher flusher);

 private:
  void Notify() override;

  wxEvtHandler& window_;
  std::optional<ProgressFlusher> flusher_;
};

}  // namespace deskmill::gui
