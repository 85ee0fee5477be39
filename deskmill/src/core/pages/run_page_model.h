#pragma once

// The rules of the Run page: which action runs, the checks before it starts (a list to
// work on, valid Rename and Bates pages, the modify warning), the stamp job built from
// the other pages, the run or label thread it starts, the log and CSV text the page
// keeps, cancel and close during a run, and the exports. The window only moves values
// between its controls and this model, and hands it the workers' events on its thread.

#include <nlohmann/json_fwd.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "deskmill/src/core/progress/cancel_registry.h"
#include "deskmill/src/core/progress/progress_bar.h"
#include "deskmill/src/core/labels/label_sheet_writer.h"
#include "deskmill/src/core/labels/label_thread.h"
#include "deskmill/src/core/labels/temporary_sheets.h"
#include "deskmill/src/core/storage/page_state_binder.h"
#include "deskmill/src/core/progress/progress_sink.h"
#include "deskmill/src/core/storage/registry.h"
#include "deskmill/src/core/runs/run_job.h"
#include "deskmill/src/core/pool/server_leases.h"
#include "deskmill/src/core/app/shell_launcher.h"
#include "deskmill/src/core/numbering/stamp_job.h"
#include "deskmill/src/core/pages/wizard.h"
#include "deskmill/src/core/pages/wizard_page_roles.h"

namespace deskmill {

// The page's actions by the ids of their radio buttons.
enum class RunAction : int {
  kNone = 0,
  kStampAllPages = 1018,
  kStampFirstPages = 1088,
  kUndoStamps = 1019,
  kCreateLabelSheet = 1020,
};

// The Bates page's buttons of the command-line stamp mode, which start a run too.
inline constexpr int kStampAndSaveCommand = 1079;
inline constexpr int kStampAndPrintCommand = 1080;

inline constexpr std::wstring_view kLabelSheetPrefix = L"NumbrellLabels_";
inline constexpr std::wstring_view kRunLogPrefix = L"NumbrellRunLog_";

// The log and the CSV text grow without end, the log across runs and sessions, the CSV
// text with the rows of a run; a list or the settings keep only their last whole lines,
// so that what the program saves stays within the size it reads back.
inline constexpr std::size_t kMaxSavedLogCharacters = 1'000'000;
inline constexpr std::size_t kMaxSavedCsvBytes = 1'000'000;

// The log's lines from the first one that starts within its last kMaxSavedLogCharacters
// characters: as the page keeps it, and as a list's UTF-8 text holds it, which is cut
// the same way while it is read.
std::wstring SavedLogTail(std::wstring_view log);
std::string SavedLogTail(std::string_view utf8_log);
// The CSV header and the lines from the first one that starts within the last
// kMaxSavedCsvBytes bytes; a line feed inside a quoted field (an error's text) ends no
// line.
std::string SavedCsvTail(const std::string& csv);

// What the model asks of the page's window and of the windows around it.
class RunPageView {
 public:
  virtual ~RunPageView() = default;
  // "Please insert some documents into the document list." under "No Documents".
  virtual void ShowNoDocuments() = 0;
  // Brings a page of the wizard to the front.
  virtual void ShowPage(WizardPage page) = 0;
  // The modify warning; true for "Continue". `show_again` is its check box.
  virtual bool ConfirmModify(bool& show_again) = 0;
  // Text was added to the end of the log.
  virtual void LogAppended(std::wstring_view text) = 0;
  // The log was emptied or replaced as a whole.
  virtual void LogReplaced() = 0;
  // Running, the progress bar or what can be exported changed.
  virtual void StateChanged() = 0;
  // A question before a run starts or goes on, under `caption`; true for Yes.
  virtual bool AskToGoOn(std::wstring_view question, std::wstring_view caption) = 0;
  // The page closed idle: the main view asks about a list file that a run renamed rows
  // of, saves the settings and closes the main window, or keeps it open at Cancel.
  virtual void CloseProgram() = 0;
};

// What a run needs beyond the pages.
struct RunPageServices {
  CRWRegistry& registry;
  ShellLauncher& launcher;
  // The server pool; throws (with a text for the user) when it cannot be started.
  std::function<ServerLeases&()> servers;
};

class RunPageModel final : public PageState, public RunControlRole, public LabelSheetRole {
 public:
  // `sink` is the page's window as its workers reach it: it hands their events back to
  // Handle on the window's thread, in order, and passes RegisterCancel and AskCanceled on
  // to this model.
  RunPageModel(RunPageView& view, ProgressSink& sink, const RunPageServices& services);
  ~RunPageModel() override;

  // The other pages; a page that is not there yet counts as an empty list or a page
  // that does not validate.
  void SetLinks(DocumentRowsRole* rows, BatesSettingsRole* bates, RenameSettingsRole* rename);
  // The files that keep the list: a run saves the settings as it starts and keeps each
  // rename there. Without them nothing is kept.
  void SetRenameKeeping(RenameKeepingRole* files) { files_ = files; }

  RunAction action() const { return action_; }
  void SelectAction(RunAction action);
  // -1 when no stock is chosen.
  int stock() const { return stock_; }
  void SelectStock(int index);
  bool IsStockListEnabled() const { return action_ == RunAction::kCreateLabelSheet; }
  bool IsExportEnabled() const { return !log_.empty(); }
  bool IsSpreadsheetExportEnabled() const { return !csv_.empty(); }
  bool IsCanceling() const;
  const ProgressBarState& progressBar() const { return bar_; }
  const std::wstring& log() const { return log_; }
  const std::string& csvText() const { return csv_; }

  // Run: the chosen action.
  void OnRun() { DoRunAction(static_cast<int>(action_)); }
  // The one entry that starts work, also for the Bates page's stamp-mode commands.
  void DoRunAction(int id);
  void OnCancelRun();
  void AppendLog(std::wstring_view text);

  // Each writes the file whole or not at all, opens it and notes it in the log; the path,
  // or none when the file could not be written.
  std::optional<std::wstring> ExportSpreadsheet();
  std::optional<std::wstring> ExportTextFile();

  std::unique_ptr<StampJob> BuildStampJob();

  // A worker's event, on the window's thread.
  void Handle(const ProgressEvent& event);
  // From any thread.
  void RegisterCancel(std::shared_ptr<ProgressCallback> callback);
  bool AskCanceled();

  // PageState
  void LoadState(nlohmann::json& section) override;
  void SaveState(nlohmann::json& section) override;
  // RunControlRole
  // Also while a press of Run is being checked or asks its question: nothing may change
  // the list it is about to take.
  bool IsRunning() const override { return running_ || starting_; }
  void ClearLog() override;
  void Close() override;
  // LabelSheetRole
  std::unique_ptr<LabelThread> CreateLabelThread(int stock, std::vector<LabelEntry> documents) override;

 private:
  void BindState(nlohmann::json& section, StateDirection direction);
  bool PassesChecks(int id);
  // Asked when documents of the list carry a stamp already; true to stamp them anyway.
  bool ConfirmRestamp();
  // False when the user stopped the run at the question about names that cannot be kept.
  bool Start(int id);
  void StartLabels();
  // `loss_told`: the user chose to run knowing that its new names may not be kept.
  void StartRun(std::optional<StampJob> job, bool loss_told);
  void SetRunning(bool running);
  // Marks a press of Run whose checks and question are still open.
  class StartingScope {
   public:
    explicit StartingScope(RunPageModel& model);
    ~StartingScope();
    StartingScope(const StartingScope&) = delete;
    StartingScope& operator=(const StartingScope&) = delete;

   private:
    RunPageModel& model_;
  };
  void RequestCancel();
  void OnFinished();
  void PostLine(std::wstring_view text);
  std::optional<std::wstring> Export(std::wstring_view extension, std::string_view bytes);
  std::shared_ptr<CancelRegistry> Cancels() const;

  RunPageView& view_;
  ProgressSink& sink_;
  const RunPageServices services_;
  // The label sheets of this page's runs and of Quick Labels: those a viewer has opened
  // go with the page, as the program ends.
  TemporarySheets sheets_;
  DocumentRowsRole* rows_ = nullptr;
  BatesSettingsRole* bates_ = nullptr;
  RenameSettingsRole* rename_ = nullptr;
  RenameKeepingRole* files_ = nullptr;

  RunAction action_ = RunAction::kStampAllPages;
  int stock_ = 0;
  std::wstring log_;
  std::string csv_;
  ProgressBarState bar_;
  bool running_ = false;
  bool starting_ = false;
  bool close_pending_ = false;
  std::atomic<bool> cancel_seen_ = false;
  // The current run's cancel callbacks and whether a cancel was asked for; a new one for
  // every run. Workers reach it from their threads.
  mutable std::mutex cancels_mutex_;
  std::shared_ptr<CancelRegistry> cancels_;
  std::unique_ptr<RunJob> run_;
};

}  // namespace deskmill
