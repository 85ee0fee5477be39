/*
 * Runs the Run page. A press goes through DoRunAction, which checks the linked Documents, Rename
 * and Bates pages, asks the user's questions, and then starts a stamp or undo RunJob or a
 * label-sheet thread. Workers report through ProgressSink events, which Handle applies by
 * appending to the log, moving the progress bar, answering questions and ending the run. Cancels
 * go through a CancelRegistry that is replaced under a mutex at each start and each finish, so a
 * request never carries over into the next run. The log, the action, the label stock and the CSV
 * text are saved to the page's section and loaded from it, with the log and the CSV cut to a
 * bounded tail on saving.
 */
#include "deskmill/src/core/pages/run_page_model.h"

#include <algorithm>
#include <exception>
#include <numeric>
#include <utility>

#include "deskmill/src/core/pages/bates_options.h"
#include "deskmill/src/core/labels/label_layout.h"
#include "deskmill/src/core/labels/label_text_check.h"
#include "deskmill/src/core/app/string_table.h"
#include "deskmill/src/core/storage/registry_settings.h"
#include "deskmill/src/core/storage/temp_file_name.h"
#include "deskmill/src/core/app/text.h"
#include "support/src/log.h"

namespace deskmill {
namespace {

constexpr std::string_view kRunPageTarget = "deskmill::run";
constexpr std::wstring_view kExportedFormat = L"Exported %s\r\n";

// Both stamping actions and the save and print commands stamp, so all four get the Rename check
// and the restamp question.
bool IsStamping(int id) {
  return id == static_cast<int>(RunAction::kStampAllPages) || id == static_cast<int>(RunAction::kStampFirstPages) ||
         id == kStampAndSaveCommand || id == kStampAndPrintCommand;
}

// Undo and the label sheet start work without stamping; any other id passes the page checks and
// then stops before any question is asked.
bool StartsWork(int id) {
  return IsStamping(id) || id == static_cast<int>(RunAction::kUndoStamps) ||
         id == static_cast<int>(RunAction::kCreateLabelSheet);
}

// -1 and any index past the end of the stock table count as no stock.
bool IsStockIndex(int index) { return index >= 0 && static_cast<std::size_t>(index) < kLabelStockCount; }

// The sum is kept in a 64-bit accumulator, so it does not wrap at the range of a 32-bit int.
std::int64_t TotalPages(const std::vector<DocumentEntry>& entries) {
  return std::accumulate(entries.begin(), entries.end(), std::int64_t{0},
                         [](std::int64_t sum, const DocumentEntry& entry) { return sum + entry.page_count; });
}

// Where the last `count` characters of `text` start; 0 when it has no more.
std::size_t LastCharactersStart(std::wstring_view text, std::size_t count) {
  // Here each wchar_t counts as one character.
  return text.size() > count ? text.size() - count : 0;
}

// A character of UTF-8 text starts at every byte that is no continuation byte.
std::size_t LastCharactersStart(std::string_view utf8, std::size_t count) {
  // Walks back from the end and counts lead bytes. For "ab" followed by a two-byte character and a
  // count of 1, it passes the continuation byte at 3 and stops on the lead byte, returning 2.
  std::size_t at = utf8.size();
  for (std::size_t characters = 0; at > 0 && characters < count;) {
    --at;
    if ((static_cast<unsigned char>(utf8[at]) & 0xC0) != 0x80) ++characters;
  }
  return at;
}

// The cut moves forward to just after the first line break found from cut - 1 on, so the kept text
// starts on a whole line; searching from cut - 1 keeps a line that starts exactly at the cut. With
// no break after the cut, the cut stays where it is.
template <class Char>
std::basic_string<Char> LogTail(std::basic_string_view<Char> log) {
  const std::size_t cut = LastCharactersStart(log, kMaxSavedLogCharacters);
  if (cut == 0) return std::basic_string<Char>(log);
  const std::size_t line_end = log.find(Char('\n'), cut - 1);
  return std::basic_string<Char>(log.substr(line_end == std::basic_string_view<Char>::npos ? cut : line_end + 1));
}

// A named function that takes a const reference, so it can be passed where BindKeptTail wants a
// Text (*)(const Text&).
std::wstring SavedWideLogTail(const std::wstring& log) { return SavedLogTail(log); }

}  // namespace

std::wstring SavedLogTail(std::wstring_view log) { return LogTail(log); }

std::string SavedLogTail(std::string_view utf8_log) { return LogTail(utf8_log); }

// Keeps the header when the text starts with it, then drops whole rows from the front until at
// most kMaxSavedCsvBytes remain. Were the limit 100 with a 10-byte header, a 300-byte text would
// give a cut of 210, and the kept rows would start at or after byte 210. Each quote flips a flag,
// so a line break inside a quoted field is never taken as a row end. With no suitable break, only
// the header is kept.
std::string SavedCsvTail(const std::string& csv) {
  if (csv.size() <= kMaxSavedCsvBytes) return csv;
  const std::size_t header = csv.starts_with(kCsvHeader) ? kCsvHeader.size() : 0;
  const std::size_t cut = csv.size() - (kMaxSavedCsvBytes - header);
  bool quoted = false;
  std::size_t start = csv.size();
  for (std::size_t at = header; at < csv.size(); ++at) {
    if (csv[at] == '"') {
      quoted = !quoted;
    } else if (csv[at] == '\n' && !quoted && at + 1 >= cut) {
      start = at + 1;
      break;
    }
  }
  return csv.substr(0, header) + csv.substr(start);
}

namespace {

// Saves what `kept` keeps of `text` (a list must stay within the size that is read
// back: a log of 150,000 lines made the next start set the settings aside), and loads
// into `text` whatever was saved.
template <class Text>
void BindKeptTail(PageStateBinder& binder, std::string_view key, Text& text, StateDirection direction,
                  Text (*kept)(const Text&)) {
  // Loading binds the text itself; saving binds a cut copy, so the model's own text keeps its full
  // length after a save.
  if (direction == StateDirection::kLoad) {
    binder.Bind(key, text);
    return;
  }
  Text saved = kept(text);
  binder.Bind(key, saved);
}

}  // namespace

// The registry exists from the start, so IsCanceling works before the first run.
RunPageModel::RunPageModel(RunPageView& view, ProgressSink& sink, const RunPageServices& services)
    : view_(view), sink_(sink), services_(services), cancels_(std::make_shared<CancelRegistry>()) {}

RunPageModel::~RunPageModel() = default;

void RunPageModel::SetLinks(DocumentRowsRole* rows, BatesSettingsRole* bates, RenameSettingsRole* rename) {
  rows_ = rows;
  bates_ = bates;
  rename_ = rename;
}

void RunPageModel::SelectAction(RunAction action) {
  action_ = action;
  view_.StateChanged();
}

void RunPageModel::SelectStock(int index) {
  stock_ = IsStockIndex(index) ? index : -1;
  view_.StateChanged();
}

std::shared_ptr<CancelRegistry> RunPageModel::Cancels() const {
  const std::lock_guard lock(cancels_mutex_);
  return cancels_;
}

bool RunPageModel::IsCanceling() const { return Cancels()->IsCancelRequested(); }

void RunPageModel::DoRunAction(int id) {
  // A second press while the first one's checks or back-up question are still open (a
  // question runs the event loop) must neither ask again nor start a second run.
  if (IsRunning()) return;
  // StartingScope marks the page as starting only while the checks and their questions run.
  bool passes = false;
  {
    const StartingScope starting(*this);
    passes = PassesChecks(id);
  }
  if (!passes) return;
  SetRunning(true);
  try {
    // Start returns false when the user declines the renames question, and the page then goes back
    // to idle with no run.
    if (!Start(id)) SetRunning(false);
  } catch (const DesktopException& failure) {
    // Nothing started: the job could not be built or the servers could not be reached.
    AppendLog(FormatString(StringId::ErrorText, {std::string_view(failure.what())}) + L"\r\n");
    SetRunning(false);
  } catch (...) {
    // Nor here; the window's boundary tells the failure, and the page must not stay
    // busy with a run that never began.
    SetRunning(false);
    throw;
  }
}

// The checks come in this order: no documents, then the Rename page for stamping, then the Bates
// page for everything but undo, and each failure shows the page to fix. Ids that start no work are
// dropped only after these checks, and before the restamp and modify questions.
bool RunPageModel::PassesChecks(int id) {
  if (rows_ == nullptr || rows_->RowCount() == 0) {
    view_.ShowNoDocuments();
    view_.ShowPage(WizardPage::kDocuments);
    return false;
  }
  if (IsStamping(id) && (rename_ == nullptr || !rename_->ValidatePage())) {
    view_.ShowPage(WizardPage::kRename);
    return false;
  }
  // An undo needs no Bates settings, so a template being edited does not stop it.
  if (id != static_cast<int>(RunAction::kUndoStamps) && (bates_ == nullptr || !bates_->ValidatePage())) {
    view_.ShowPage(WizardPage::kBates);
    return false;
  }
  if (!StartsWork(id)) return false;
  if (IsStamping(id) && !ConfirmRestamp()) return false;
  // A label sheet is a new file: it changes no document, so there is nothing to back up.
  if (id != static_cast<int>(RunAction::kCreateLabelSheet) && services_.registry.Get(settings::kShowWarning) != 0) {
    // The answer about showing the warning again is stored only when the user agrees to go on;
    // declining leaves the setting as it was.
    bool show_again = true;
    if (!view_.ConfirmModify(show_again)) return false;
    services_.registry.Set(settings::kShowWarning, show_again ? 1 : 0);
  }
  return true;
}

// Asks only when some listed entry is already stamped. The message gives the stamped count, the
// size of the list and the first stamped path, for example 2 of 5 with that first path.
bool RunPageModel::ConfirmRestamp() {
  const std::vector<DocumentEntry> entries = rows_->RunEntries();
  const auto first = std::ranges::find_if(entries, &DocumentEntry::stamped);
  if (first == entries.end()) return true;
  const std::string stamped = std::to_string(std::ranges::count_if(entries, &DocumentEntry::stamped));
  const std::string listed = std::to_string(entries.size());
  return view_.AskToGoOn(FormatString(StringId::AlreadyStamped, {std::string_view(stamped), std::string_view(listed),
                                                                 std::wstring_view(first->path)}),
                         LoadString(StringId::AlreadyStampedCaption));
}

bool RunPageModel::Start(int id) {
  // Saved with the list the run takes, so that each rename it makes is found after a kill.
  const std::optional<std::string> not_kept = files_ != nullptr ? files_->BeginKeepingRenames() : std::nullopt;
  {
    const std::lock_guard lock(cancels_mutex_);
    // A fresh registry, so a cancel asked for during the last run cannot stop this one; Cancels()
    // reads it under the same lock.
    cancels_ = std::make_shared<CancelRegistry>();
  }
  cancel_seen_ = false;
  bar_ = {};
  if (id == static_cast<int>(RunAction::kCreateLabelSheet)) {
    StartLabels();
  } else if (id == static_cast<int>(RunAction::kUndoStamps)) {
    StartRun(std::nullopt, false);
  } else {
    std::unique_ptr<StampJob> job = BuildStampJob();
    // The question is asked only when renames would not be kept and this job renames documents;
    // the result is passed on so the run knows the user was told.
    const bool loss_told = not_kept && job->renamesDocuments();
    if (loss_told && !view_.AskToGoOn(FormatString(StringId::RenamesNotKept, {std::string_view(*not_kept)}),
                                      LoadString(StringId::RenamesNotKeptCaption)))
      return false;
    StartRun(std::move(*job), loss_told);
  }
  return true;
}

void RunPageModel::StartLabels() {
  std::vector<LabelEntry> documents;
  for (DocumentEntry& entry : rows_->RunEntries())
    documents.push_back({std::move(entry.path), static_cast<std::uint32_t>(std::max(entry.page_count, 0))});
  LabelThread::Start(CreateLabelThread(stock_, std::move(documents)), sink_);
}

void RunPageModel::StartRun(std::optional<StampJob> job, bool loss_told) {
  ServerLeases& servers = services_.servers();
  // The entries are taken at the start, as a vector returned by value.
  std::vector<DocumentEntry> documents = rows_->RunEntries();
  // The previous run has finished: nothing of it is still in use.
  run_.reset();
  run_ = job ? std::make_unique<RunJob>(std::move(*job), std::move(documents), sink_, servers)
             : std::make_unique<RunJob>(std::move(documents), sink_, servers);
  run_->SetRenameKeeper(files_ != nullptr ? &files_->renameKeeper() : nullptr, loss_told);
  run_->Start();
}

// Throws when there is no Bates page; DoRunAction's catch-all then clears the running state and
// rethrows.
std::unique_ptr<StampJob> RunPageModel::BuildStampJob() {
  if (bates_ == nullptr) throw std::logic_error("The Bates Numbers page is missing.");
  StampJob::Settings settings;
  bates_->FillStampSettings(settings);
  // The rename templates are rebuilt from the Bates page's current template text.
  if (rename_ != nullptr) rename_->FillStampSettings(bates_->NumberText(), settings);
  settings.first_pages_only = action_ == RunAction::kStampFirstPages;
  auto job = std::make_unique<StampJob>(settings);
  const std::vector<DocumentEntry> entries = rows_ != nullptr ? rows_->RunEntries() : std::vector<DocumentEntry>{};
  job->SetRunTotals(static_cast<std::int32_t>(entries.size()), TotalPages(entries));
  return job;
}

std::unique_ptr<LabelThread> RunPageModel::CreateLabelThread(int stock, std::vector<LabelEntry> documents) {
  std::unique_ptr<StampJob> job = BuildStampJob();
  // An index outside the table falls back to the first stock.
  const LabelStock& chosen = LabelStocks()[IsStockIndex(stock) ? static_cast<std::size_t>(stock) : 0];
  std::wstring output_path = TempFileName(kLabelSheetPrefix, L".pdf");
  const LabelOrder order = ReadBatesOptions(services_.registry).label_layout;
  auto writer =
      std::make_unique<LabelSheetWriter>(std::move(job), *chosen.layout, std::move(documents), output_path, order);
  RefuseLabelsThatCannotFit(*writer, chosen.name);
  return std::make_unique<LabelThread>(std::move(writer), std::move(output_path), services_.launcher, sheets_);
}

// The flag is cleared whenever the scope ends, an exception included, and the view is told on
// entry and on exit.
RunPageModel::StartingScope::StartingScope(RunPageModel& model) : model_(model) {
  model_.starting_ = true;
  model_.view_.StateChanged();
}

RunPageModel::StartingScope::~StartingScope() {
  model_.starting_ = false;
  model_.view_.StateChanged();
}

void RunPageModel::SetRunning(bool running) {
  running_ = running;
  view_.StateChanged();
}

void RunPageModel::PostLine(std::wstring_view text) {
  // Through the window's queue, so the line follows what the worker posted before.
  sink_.Post(ShowTextEvent{std::wstring(text) + L"\r\n"});
}

// The line is posted before the request is made, so it follows whatever the workers have already
// posted.
void RunPageModel::RequestCancel() {
  PostLine(LoadString(StringId::Stopping));
  Cancels()->RequestCancel();
  view_.StateChanged();
}

// Ignored when nothing runs or a cancel is already under way, so repeated presses post a single
// line.
void RunPageModel::OnCancelRun() {
  if (running_ && !IsCanceling()) RequestCancel();
}

// While a run is active the close waits: it cancels the run, and OnFinished calls Close again once
// the run has ended.
void RunPageModel::Close() {
  if (!running_) {
    // The program may stay open after all (a question before it closes).
    close_pending_ = false;
    view_.CloseProgram();
    return;
  }
  close_pending_ = true;
  if (!IsCanceling()) RequestCancel();
}

void RunPageModel::OnFinished() {
  support::log_info(kRunPageTarget, "run ended with the bar at {} of {}", bar_.position - bar_.low,
                    std::int64_t{bar_.high} - bar_.low);
  // A stopped line appears only when a worker saw the cancel through AskCanceled; exchange also
  // clears the flag for the next run.
  if (cancel_seen_.exchange(false)) PostLine(LoadString(StringId::Stopped));
  {
    const std::lock_guard lock(cancels_mutex_);
    // Replaced here as well, so a cancel asked for after the run has ended cannot reach the next
    // one.
    cancels_ = std::make_shared<CancelRegistry>();
  }
  SetRunning(false);
  // A close asked for during the run now closes the program.
  if (close_pending_) Close();
}

void RunPageModel::RegisterCancel(std::shared_ptr<ProgressCallback> callback) { Cancels()->Register(std::move(callback)); }

// Records that a worker actually saw the request; OnFinished reports this.
bool RunPageModel::AskCanceled() {
  if (!Cancels()->IsCancelRequested()) return false;
  cancel_seen_ = true;
  return true;
}

// Events are applied in the order they arrive, and the view is told after each one.
void RunPageModel::Handle(const ProgressEvent& event) {
  std::visit(
      [this](const auto& message) {
        using Message = std::decay_t<decltype(message)>;
        if constexpr (std::is_same_v<Message, ShowTextEvent>) {
          AppendLog(message.text);
        } else if constexpr (std::is_same_v<Message, SetRangeEvent>) {
          bar_.SetRange(message.low, message.high);
        } else if constexpr (std::is_same_v<Message, StepItEvent>) {
          bar_.Step();
        } else if constexpr (std::is_same_v<Message, SetPositionEvent>) {
          bar_.position = message.position;
        } else if constexpr (std::is_same_v<Message, SetToTopEvent>) {
          bar_.SetToTop();
        } else if constexpr (std::is_same_v<Message, WaitForContinueEvent>) {
          // No question is asked when it is empty or a cancel is already under way, and declining
          // cancels the run. The signal fires in every case, so the waiting worker does not stay
          // blocked.
          if (!message.question.empty() && !IsCanceling() &&
              !view_.AskToGoOn(message.question, LoadString(StringId::RunQuestionCaption)))
            RequestCancel();
          message.signal.Signal();
        } else if constexpr (std::is_same_v<Message, FinishedEvent>) {
          OnFinished();
        } else if constexpr (std::is_same_v<Message, CsvTextEvent>) {
          // The bar stays where the run left it: a run that stopped or was canceled
          // must not look finished.
          csv_ = message.text;
        }
      },
      event);
  view_.StateChanged();
}

// The view gets only the new text, so it can append it instead of showing the whole log again.
void RunPageModel::AppendLog(std::wstring_view text) {
  log_ += text;
  view_.LogAppended(text);
  view_.StateChanged();
}

void RunPageModel::ClearLog() {
  log_.clear();
  view_.LogReplaced();
  view_.StateChanged();
}

// Returns nothing when no temporary name can be made or the write fails; otherwise it opens the
// file and logs its path.
std::optional<std::wstring> RunPageModel::Export(std::wstring_view extension, std::string_view bytes) {
  std::wstring path;
  try {
    path = TempFileName(kRunLogPrefix, extension);
  } catch (const DesktopException&) {
    return std::nullopt;  // no temporary folder to write to
  }
  if (!WriteWholeFile(WideToUtf8(path), bytes)) return std::nullopt;
  services_.launcher.Open(WideToUtf8(path));
  AppendLog(FormatText(kExportedFormat, std::array<FormatArgument, 1>{std::wstring_view(path)}));
  return path;
}

std::optional<std::wstring> RunPageModel::ExportSpreadsheet() { return Export(L".csv", csv_); }

std::optional<std::wstring> RunPageModel::ExportTextFile() {
  // The log keeps the line ends its box shows; a text file here ends its lines with LF.
  std::string text = WideToUtf8(log_);
  std::erase(text, '\r');
  return Export(L".txt", text);
}

void RunPageModel::LoadState(nlohmann::json& section) {
  // Whatever loaded before a failure is shown.
  struct Refresh {
    RunPageView& view;
    ~Refresh() {
      view.LogReplaced();
      view.StateChanged();
    }
  } const refresh{view_};
  BindState(section, StateDirection::kLoad);
}

void RunPageModel::SaveState(nlohmann::json& section) { BindState(section, StateDirection::kSave); }

// One path for both directions: the flags are derived from action_ for saving, and loading reads
// them back into action_.
void RunPageModel::BindState(nlohmann::json& section, StateDirection direction) {
  PageStateBinder binder(section, direction);
  BindKeptTail(binder, "Log", log_, direction, SavedWideLogTail);
  bool stamp_all = action_ == RunAction::kStampAllPages;
  bool undo = action_ == RunAction::kUndoStamps;
  bool labels = action_ == RunAction::kCreateLabelSheet;
  bool first_pages = action_ == RunAction::kStampFirstPages;
  binder.Bind("AddBates", stamp_all);
  binder.Bind("UndoBates", undo);
  binder.Bind("CreateLabels", labels);
  binder.Bind("StampFirstPages", first_pages);
  if (direction == StateDirection::kLoad) {
    // Run takes the first checked among these, in this order.
    action_ = labels        ? RunAction::kCreateLabelSheet
              : stamp_all   ? RunAction::kStampAllPages
              : undo        ? RunAction::kUndoStamps
              : first_pages ? RunAction::kStampFirstPages
                            : RunAction::kNone;
  }
  // A loaded index outside the stock table becomes -1.
  int stock = stock_;
  binder.Bind("SheetCombo", stock);
  if (direction == StateDirection::kLoad) stock_ = IsStockIndex(stock) ? stock : -1;
  BindKeptTail(binder, "CSV", csv_, direction, SavedCsvTail);
}

}  // namespace deskmill
