/*
 * Batches a worker's log text, CSV text and progress value under one mutex, and turns them into at
 * most one event of each kind per flush. The first buffered change while no timer runs arms the
 * sink's flush timer with a flusher that holds only a weak pointer to the buffers. The timer
 * flushes until one of its flushes finds nothing, which disarms it so that the next change arms it
 * again. The reporter also flushes itself before Ask waits and in Finish.
 */
#include "deskmill/src/core/progress/progress_reporter.h"

#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace deskmill {
namespace {

// A conversion of a progress value to a window message's integer that cannot overflow.
template <typename Int>
Int Truncated(double value) {
  // NaN fails both comparisons below, so it is caught first and posted as 0.
  if (std::isnan(value)) return 0;
  const double low = static_cast<double>(std::numeric_limits<Int>::min());
  const double high = static_cast<double>(std::numeric_limits<Int>::max());
  // Values at or past the type's ends clamp to them (as uint32_t, -3.0 gives 0 and 5e9 gives
  // 4294967295); the rest truncate toward zero, so 12.7 gives 12.
  if (value <= low) return std::numeric_limits<Int>::min();
  if (value >= high) return std::numeric_limits<Int>::max();
  return static_cast<Int>(value);
}

}  // namespace

class ProgressBuffers : public std::enable_shared_from_this<ProgressBuffers> {
 public:
  explicit ProgressBuffers(ProgressSink& sink) : sink_(sink) {}

  template <typename Change>
  void Buffer(Change change) {
    // Only the change that finds the timer unarmed arms it, so many changes between flushes arm it
    // once; the sink is called after the lock is released, never while holding it.
    bool arm = false;
    {
      const std::lock_guard lock(mutex_);
      change(*this);
      arm = !timer_armed_;
      timer_armed_ = true;
    }
    // weak_from_this needs the buffers to be owned by a shared_ptr, which the reporter's
    // make_shared provides.
    if (arm) sink_.ArmFlushTimer(ProgressFlusher(weak_from_this()));
  }

  // `from_timer`: a flush that found nothing ends the timer's run.
  bool Flush(bool from_timer) {
    std::optional<ShowTextEvent> text;
    std::optional<SetPositionEvent> position;
    std::optional<CsvTextEvent> csv;
    {
      const std::lock_guard lock(mutex_);
      if (!log_text.empty()) text = ShowTextEvent{std::exchange(log_text, {})};
      // A position is posted only when progress moved since the last post, so repeated flushes at
      // an unchanged value send no position events.
      if (progress != posted_progress_) {
        position = SetPositionEvent{Truncated<std::uint32_t>(progress)};
        posted_progress_ = progress;
      }
      if (!csv_text.empty()) csv = CsvTextEvent{std::exchange(csv_text, {})};
      // A worker's own empty flush leaves timer_armed_ set, because the timer is still running and
      // clears it at its next empty tick.
      if (!text && !position && !csv && from_timer) timer_armed_ = false;
    }
    // Events go out after the lock is released, in the order text, position, CSV.
    if (text) sink_.Post(std::move(*text));
    if (position) sink_.Post(*position);
    if (csv) sink_.Post(std::move(*csv));
    return text || position || csv;
  }

  // Written only inside a change passed to Buffer, which holds mutex_.
  std::wstring log_text;
  std::string csv_text;
  double progress = 0;

 private:
  ProgressSink& sink_;
  std::mutex mutex_;
  // Starts equal to progress, so a reporter whose progress never moves posts no position.
  double posted_progress_ = 0;
  bool timer_armed_ = false;
};

bool ProgressFlusher::Flush() const {
  const std::shared_ptr<ProgressBuffers> buffers = buffers_.lock();
  // Once the reporter is destroyed the weak pointer has expired, and the false returned stops the
  // timer.
  return buffers && buffers->Flush(true);
}

ProgressReporter::ProgressReporter(ProgressSink& sink, bool raw_text)
    : sink_(sink),
      raw_text_(raw_text),
      cancel_flag_(std::make_shared<std::atomic<std::int32_t>>(0)),
      cancel_event_(std::make_shared<platform::Event>()),
      buffers_(std::make_shared<ProgressBuffers>(sink)) {
  // The flag and the event are shared pointers, so the callback can keep them after the reporter
  // is gone; IsCanceled reads the same flag.
  sink_.RegisterCancel(std::make_shared<ProgressCancelCallback>(cancel_flag_, cancel_event_));
}

ProgressReporter::~ProgressReporter() = default;

void ProgressReporter::Log(std::wstring_view text) {
  buffers_->Buffer([&](ProgressBuffers& buffers) {
    // A checker's dialog shows one text at a time: texts joined in one flush would run
    // together in its status box ("Searching aChecking b..."), the question last.
    if (raw_text_) {
      // Log("a") then Log("b") before a flush posts just "b" here, and "a\r\nb\r\n" in the other
      // branch.
      buffers.log_text = text;
    } else {
      buffers.log_text += text;
      buffers.log_text += L"\r\n";
    }
  });
}

void ProgressReporter::LogString(StringId id, std::initializer_list<FormatArgument> arguments) {
  Log(FormatString(id, arguments));
}

void ProgressReporter::AddCsv(std::string_view text) {
  buffers_->Buffer([&](ProgressBuffers& buffers) { buffers.csv_text += text; });
}

void ProgressReporter::SetProgress(double value) {
  buffers_->Buffer([&](ProgressBuffers& buffers) { buffers.progress = value; });
}

void ProgressReporter::AddProgress(double amount) {
  buffers_->Buffer([&](ProgressBuffers& buffers) { buffers.progress += amount; });
}

void ProgressReporter::Step() { AddProgress(1); }

void ProgressReporter::SetRange(double low, double high) {
  // Posted at once rather than buffered, so the range reaches the window ahead of any position
  // flushed later.
  sink_.Post(SetRangeEvent{Truncated<std::uint32_t>(low), Truncated<std::int32_t>(high)});
}

// Only the value 1 counts as cancelled.
bool ProgressReporter::IsCanceled() const { return cancel_flag_->load() == 1; }

bool ProgressReporter::Ask(StringId id, std::initializer_list<FormatArgument> arguments) {
  std::wstring question = FormatString(id, arguments);
  // Logged and flushed first so that the window gets the question text ahead of the wait event.
  Log(question);
  Flush();
  ContinueSignal signal;
  // The future is taken before the signal moves into the event, because the window holds the
  // signal afterwards.
  std::future<void> answer = signal.Wait();
  sink_.Post(WaitForContinueEvent{std::move(signal), std::move(question)});
  try {
    // Blocks until the window signals; if the signal's shared state is dropped without being
    // given, the broken promise makes get throw future_error.
    answer.get();
  } catch (const std::future_error&) {
    return false;  // the window went away without letting the worker go on
  }
  // Even a given signal counts as no when the user cancelled during the wait.
  return !IsCanceled();
}

void ProgressReporter::Finish() {
  // Flushing first puts the last text, progress and CSV ahead of FinishedEvent in posting order.
  Flush();
  sink_.Post(FinishedEvent{});
}

bool ProgressReporter::Flush() { return buffers_->Flush(false); }

}  // namespace deskmill
