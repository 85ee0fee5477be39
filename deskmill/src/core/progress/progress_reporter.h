#pragma once

// A worker's voice: it buffers log text, CSV text and progress and hands them to its
// window's sink at most once per flush, so a run over thousands of pages does not
// flood the window's event queue. The window flushes every kFlushPeriod while there is
// something to show; the worker flushes itself before it waits and when it finishes.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "deskmill/src/core/progress/cancel_registry.h"
#include "deskmill/src/core/progress/progress_sink.h"
#include "deskmill/src/core/app/string_table.h"

namespace deskmill {

inline constexpr int kFlushTimerId = 1975;
inline constexpr std::chrono::milliseconds kFlushPeriod{400};

// The buffers of one reporter, shared with the flush timer so that the timer never
// reaches a reporter that is gone.
class ProgressBuffers;

// What the window's flush timer calls. Once its reporter is destroyed, Flush returns
// false, which stops the timer.
class ProgressFlusher {
 public:
  explicit ProgressFlusher(std::weak_ptr<ProgressBuffers> buffers) : buffers_(std::move(buffers)) {}
  // Posts what was buffered; returns false (and the reporter re-arms the timer at its
  // next buffered change) when there was nothing to post.
  bool Flush() const;

 private:
  std::weak_ptr<ProgressBuffers> buffers_;
};

class ProgressReporter {
 public:
  // Raw text: each text replaces the one not yet posted (a checker's status line);
  // otherwise each is followed by "\r\n" (a run's log line). Registers the cancel callback with the
  // sink before returning.
  ProgressReporter(ProgressSink& sink, bool raw_text);
  ~ProgressReporter();
  ProgressReporter(const ProgressReporter&) = delete;
  ProgressReporter& operator=(const ProgressReporter&) = delete;

  void Log(std::wstring_view text);
  void LogString(StringId id, std::initializer_list<FormatArgument> arguments);
  void AddCsv(std::string_view text);
  void SetProgress(double value);
  void AddProgress(double amount);
  void Step();
  // Posted at once, not buffered.
  void SetRange(double low, double high);
  bool IsCanceled() const;
  // Set once the user has asked to cancel: waits for a server end on it.
  const platform::Event& CancelEvent() const { return *cancel_event_; }
  // Logs the text, flushes, and waits until the window lets the worker go on, the text
  // carried as the question; true when it was not cancelled meanwhile.
  bool Ask(StringId id, std::initializer_list<FormatArgument> arguments);
  // Last flush, then the finished event.
  void Finish();
  // Returns whether anything was posted.
  bool Flush();

 private:
  ProgressSink& sink_;
  const bool raw_text_;
  std::shared_ptr<std::atomic<std::int32_t>> cancel_flag_;
  std::shared_ptr<platform::Event> cancel_event_;
  std::shared_ptr<ProgressBuffers> buffers_;
};

}  // namespace deskmill
