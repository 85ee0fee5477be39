#pragma once

// The window side of a worker's progress, as the worker sees it. A worker never
// touches a window: it hands events to a sink, which the desktop program implements by
// queueing one typed event per message onto the GUI thread, and tests implement by
// recording them.

#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <variant>

#include "deskmill/src/core/progress/cancel_registry.h"
#include "deskmill/src/core/progress/progress_messages.h"

namespace deskmill {

// The worker's side of a wait for the window (the window keeps the signal and gives
// it when the worker may go on). Signalling twice is harmless; a signal dropped
// without being given releases the worker as well, so a closed window never leaves
// a worker waiting for ever.
class ContinueSignal {
 public:
  ContinueSignal();
  void Signal() const;
  // For the worker, once, before the signal is handed over.
  std::future<void> Wait() const;

 private:
  struct State {
    std::promise<void> promise;
    std::once_flag given;
  };
  std::shared_ptr<State> state_;
};

struct ShowTextEvent {
  static constexpr ProgressMessage kMessage = ProgressMessage::ShowText;
  std::wstring text;
};
struct SetRangeEvent {
  static constexpr ProgressMessage kMessage = ProgressMessage::SetRange;
  std::uint32_t low = 0;
  std::int32_t high = 0;
};
struct StepItEvent {
  static constexpr ProgressMessage kMessage = ProgressMessage::StepIt;
};
struct SetPositionEvent {
  static constexpr ProgressMessage kMessage = ProgressMessage::SetPosition;
  std::uint32_t position = 0;
};
struct SetToTopEvent {
  static constexpr ProgressMessage kMessage = ProgressMessage::SetToTop;
};
struct WaitForContinueEvent {
  static constexpr ProgressMessage kMessage = ProgressMessage::WaitForContinue;
  ContinueSignal signal;
  // What the worker asks before it goes on, as its last text shows it; a window that
  // asks it of the user cancels the worker at No.
  std::wstring question;
};
struct FinishedEvent {
  static constexpr ProgressMessage kMessage = ProgressMessage::Finished;
};
struct CsvTextEvent {
  static constexpr ProgressMessage kMessage = ProgressMessage::CsvText;
  std::string text;  // UTF-8
};

using ProgressEvent = std::variant<ShowTextEvent, SetRangeEvent, StepItEvent, SetPositionEvent, SetToTopEvent,
                                   WaitForContinueEvent, FinishedEvent, CsvTextEvent>;

class ProgressFlusher;

class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  // Called on the worker's thread; the event is handled later, on the window's thread,
  // in the order posted. A sink whose window is gone drops it.
  virtual void Post(ProgressEvent event) = 0;
  // Called on the worker's thread; the callback must be registered (or cancelled at
  // once) before this returns.
  virtual void RegisterCancel(std::shared_ptr<ProgressCallback> callback) = 0;
  // Called on the worker's thread by a worker that registers no callback (a label
  // thread): whether the user has asked to cancel. A window that answers yes may note
  // that its worker has seen the cancel.
  virtual bool AskCanceled() = 0;
  // Called on the worker's thread: start calling `flusher.Flush()` on the window's
  // thread every kFlushPeriod, and stop when a call returns false.
  virtual void ArmFlushTimer(ProgressFlusher flusher) = 0;
};

}  // namespace deskmill
