#pragma once

// Window stand-ins for workers under test. The sink records what a worker posts, keeps
// the cancel callbacks in a real CancelRegistry and can answer a worker's wait itself.

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "deskmill/src/core/app/exceptions.h"
#include "deskmill/src/core/documents/document_entry.h"
#include "deskmill/src/core/progress/progress_reporter.h"
#include "deskmill/src/core/runs/rename_keeper.h"

namespace deskmill::testing {

class RecordingSink : public ProgressSink {
 public:
  void Post(ProgressEvent event) override {
    const std::lock_guard lock(mutex_);
    if (auto* wait = std::get_if<WaitForContinueEvent>(&event); wait && answer_waits_) wait->signal.Signal();
    events_.push_back(std::move(event));
  }
  void RegisterCancel(std::shared_ptr<ProgressCallback> callback) override { cancels.Register(std::move(callback)); }
  bool AskCanceled() override {
    const bool canceled = cancels.IsCancelRequested();
    const std::lock_guard lock(mutex_);
    ++asks_;
    return canceled;
  }
  void ArmFlushTimer(ProgressFlusher flusher) override {
    const std::lock_guard lock(mutex_);
    ++arm_count_;
    flusher_ = std::move(flusher);
  }

  // Whether a worker's wait is let go at once, as a window does after a cancel.
  void AnswerWaits(bool answer) {
    const std::lock_guard lock(mutex_);
    answer_waits_ = answer;
  }
  // What the window's timer does on one tick.
  bool TimerTick() {
    std::optional<ProgressFlusher> flusher;
    {
      const std::lock_guard lock(mutex_);
      flusher = flusher_;
    }
    return flusher && flusher->Flush();
  }

  std::vector<ProgressEvent> events() const {
    const std::lock_guard lock(mutex_);
    return events_;
  }
  int armCount() const {
    const std::lock_guard lock(mutex_);
    return arm_count_;
  }
  int askCount() const {
    const std::lock_guard lock(mutex_);
    return asks_;
  }
  // Every text shown, run together, and every CSV text, run together.
  std::wstring shownText() const { return Joined<ShowTextEvent, std::wstring>(); }
  std::string csvText() const { return Joined<CsvTextEvent, std::string>(); }
  std::vector<std::uint32_t> positions() const {
    std::vector<std::uint32_t> out;
    for (const auto& event : events())
      if (const auto* position = std::get_if<SetPositionEvent>(&event)) out.push_back(position->position);
    return out;
  }
  template <typename Event>
  int Count() const {
    int count = 0;
    for (const auto& event : events()) count += std::holds_alternative<Event>(event) ? 1 : 0;
    return count;
  }

  CancelRegistry cancels;

 private:
  template <typename Event, typename Text>
  Text Joined() const {
    Text out;
    for (const auto& event : events())
      if (const auto* text = std::get_if<Event>(&event)) out += text->text;
    return out;
  }

  mutable std::mutex mutex_;
  std::vector<ProgressEvent> events_;
  std::optional<ProgressFlusher> flusher_;
  int arm_count_ = 0;
  int asks_ = 0;
  bool answer_waits_ = false;
};

// The Documents page as a run reaches it.
struct RenameRecorder : RenameSink {
  void PostRenamed(RenamedDocument renamed) override { renames.push_back(std::move(renamed)); }
  void PostStamped(StampedDocument stamped_now) override { stamped.push_back(std::move(stamped_now)); }
  std::vector<RenamedDocument> renames;
  std::vector<StampedDocument> stamped;
};

// What a run tells the keeper, as "sent OLD NEW" and "done OLD NEW", and whether it
// keeps them.
struct RecordingKeeper : RenameKeeper {
  void KeepRenameSent(std::string_view old_path, std::string_view new_path) override {
    Keep("sent ", old_path, new_path);
  }
  void KeepRenameDone(std::string_view old_path, std::string_view new_path) override {
    Keep("done ", old_path, new_path);
  }
  void Keep(std::string_view what, std::string_view old_path, std::string_view new_path) {
    const std::lock_guard lock(mutex);
    kept.push_back(std::string(what) + std::string(old_path) + " " + std::string(new_path));
    if (on_keep) on_keep(kept.back());
    if (!failure.empty()) throw WhatException(failure);
  }
  std::vector<std::string> Kept() const {
    const std::lock_guard lock(mutex);
    return kept;
  }
  mutable std::mutex mutex;
  std::vector<std::string> kept;
  // Set: nothing is kept, for this reason.
  std::string failure;
  // Called with each record as it is told.
  std::function<void(const std::string&)> on_keep;
};

}  // namespace deskmill::testing
