#pragma once

// The Run page's neighbours as its model sees them: the other pages' roles, its own
// window, and a sink that hands the workers' events back to the model on the test's
// thread the way the window's event queue does.

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "deskmill/src/core/pages/run_page_model.h"
#include "deskmill/tests/recording_sink.h"
#include "deskmill/src/core/templates/stamp_location.h"
#include "deskmill/src/core/app/text.h"

namespace deskmill::testing {

struct StandInRows : DocumentRowsRole {
  std::size_t RowCount() const override { return entries.size(); }
  std::vector<DocumentEntry> RunEntries() override { return entries; }
  void ClearRows() override { entries.clear(); }
  void LoadRows(nlohmann::json&, CanceledListCheck) override {}
  std::vector<DocumentEntry> entries;
};

struct StandInBates : BatesSettingsRole {
  StandInBates() {
    settings.bates_template = "ABC[bates-number:0001]";
    settings.location_code = kBottomRight;
    settings.distance_in_points = 0.2 * 72;
    settings.font_index = 4;
    settings.font_size_in_points = 10;
  }
  bool ValidatePage() override {
    ++validations;
    return valid;
  }
  std::wstring NumberText() const override { return Utf8ToWide(settings.bates_template); }
  void FillStampSettings(StampJob::Settings& out) const override {
    const StampJob::Settings rename_part = out;
    out = settings;
    out.page_rename_template = rename_part.page_rename_template;
    out.document_rename_template = rename_part.document_rename_template;
  }
  StampJob::Settings settings;
  bool valid = true;
  int validations = 0;
};

struct StandInRename : RenameSettingsRole {
  bool ValidatePage() override {
    ++validations;
    return valid;
  }
  void FillStampSettings(const std::wstring& bates_template, StampJob::Settings& settings) override {
    rebuilt_from = bates_template;
    settings.document_rename_template = document_rename;
  }
  bool valid = true;
  int validations = 0;
  std::wstring rebuilt_from;
  std::string document_rename;
};

// What the page's window would have shown or done.
struct RecordingView : RunPageView {
  void ShowNoDocuments() override { ++no_documents; }
  void ShowPage(WizardPage page) override { pages.push_back(page); }
  bool ConfirmModify(bool& show_again) override {
    ++warnings;
    // The question runs the event loop, where a second press of Run may arrive.
    if (while_asking) std::exchange(while_asking, nullptr)();
    show_again = keep_warning;
    return continue_warning;
  }
  void LogAppended(std::wstring_view text) override { shown_log += text; }
  void LogReplaced() override { ++log_replaced; }
  void StateChanged() override {}
  bool AskToGoOn(std::wstring_view question, std::wstring_view caption) override {
    questions.emplace_back(caption, question);
    return go_on;
  }
  void CloseProgram() override { ++closes; }

  int no_documents = 0;
  std::vector<WizardPage> pages;
  int warnings = 0;
  std::function<void()> while_asking;
  bool continue_warning = true;
  bool keep_warning = true;
  std::wstring shown_log;
  int log_replaced = 0;
  int closes = 0;
  // Caption and text of each question before or during a run, and the answer to all.
  std::vector<std::pair<std::wstring, std::wstring>> questions;
  bool go_on = true;
};

// The files that keep the list, as the Run page reaches them.
struct StandInKeeping : RenameKeepingRole {
  std::optional<std::string> BeginKeepingRenames() override {
    ++begun;
    return not_kept;
  }
  RenameKeeper& renameKeeper() override { return keeper; }
  int begun = 0;
  std::optional<std::string> not_kept;
  RecordingKeeper keeper;
};

// The window's event queue: workers post from their threads, Pump hands the events to
// the model on the test's thread in order, and the flush timer ticks on every pump.
class QueuedSink : public ProgressSink {
 public:
  void Attach(RunPageModel& model) { model_ = &model; }

  void Post(ProgressEvent event) override {
    const std::lock_guard lock(mutex_);
    queue_.push_back(std::move(event));
    history_.push_back(queue_.back());
  }
  void RegisterCancel(std::shared_ptr<ProgressCallback> callback) override { model_->RegisterCancel(std::move(callback)); }
  bool AskCanceled() override { return model_->AskCanceled(); }
  void ArmFlushTimer(ProgressFlusher flusher) override {
    const std::lock_guard lock(mutex_);
    flusher_ = std::move(flusher);
  }

  void Pump() {
    std::optional<ProgressFlusher> flusher;
    {
      const std::lock_guard lock(mutex_);
      flusher = flusher_;
    }
    if (flusher) flusher->Flush();
    for (;;) {
      std::optional<ProgressEvent> event;
      {
        const std::lock_guard lock(mutex_);
        if (queue_.empty()) return;
        event = std::move(queue_.front());
        queue_.pop_front();
      }
      model_->Handle(*event);
    }
  }
  // Pumps until `done` holds; false after ten seconds without.
  bool PumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      Pump();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  std::vector<ProgressEvent> history() const {
    const std::lock_guard lock(mutex_);
    return history_;
  }

 private:
  RunPageModel* model_ = nullptr;
  mutable std::mutex mutex_;
  std::deque<ProgressEvent> queue_;
  std::vector<ProgressEvent> history_;
  std::optional<ProgressFlusher> flusher_;
};

// Records what would be opened.
struct OpenedTargets : ShellLauncher {
  void Open(const std::string& target) override {
    const std::lock_guard lock(mutex);
    targets.push_back(target);
  }
  std::vector<std::string> Targets() const {
    const std::lock_guard lock(mutex);
    return targets;
  }
  mutable std::mutex mutex;
  std::vector<std::string> targets;
};

}  // namespace deskmill::testing
