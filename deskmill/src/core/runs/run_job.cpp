/*
 * Drives one stamp or undo run on a detached thread. ThreadMain sizes the progress bar, runs the
 * chosen pass, and turns a cancel or any other exception into a log line. It then hands the
 * gathered CSV to the reporter before its guard posts the finished event. The passes run their
 * queues through RunToEnd and record each document with WriteCsvLine. Renames are kept through the
 * keeper, and the first keeper failure is reported once per run.
 */
#include "deskmill/src/core/runs/run_job.h"

#include <exception>
#include <numeric>
#include <thread>
#include <utility>

#include "deskmill/src/core/app/exceptions.h"
#include "deskmill/src/core/app/text.h"
#include "deskmill/src/core/pool/plain_failure.h"
#include "support/src/log.h"

namespace deskmill {

std::string CsvField(std::string_view text) {
  // `a,b` becomes `"a,b"` and `say "hi"` becomes `"say ""hi"""`; text without those characters is
  // returned as it is.
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

RunJob::RunJob(StampJob job, std::vector<DocumentEntry> documents, ProgressSink& sink, ServerLeases& pool)
    : job_(std::move(job)), documents_(std::move(documents)), reporter_(sink, false), pool_(pool) {}

RunJob::RunJob(std::vector<DocumentEntry> documents, ProgressSink& sink, ServerLeases& pool)
    : documents_(std::move(documents)), reporter_(sink, false), pool_(pool) {}

// The thread captures this, so the job must outlive it until the finished event arrives.
void RunJob::Start() { std::thread([this] { ThreadMain(); }).detach(); }

void RunJob::ThreadMain() {
  // The guard's destructor runs on every way out, catches included, so Finish comes after
  // everything else the thread posts.
  struct FinishGuard {
    ProgressReporter& reporter;
    ~FinishGuard() { reporter.Finish(); }
  } const finish{reporter_};

  // A stamp run counts each document's pages plus two, so documents of 10 and 3 pages give 17; an
  // undo run counts one per document.
  progress_ = job_ ? std::accumulate(documents_.begin(), documents_.end(), std::uint64_t{0},
                                     [](std::uint64_t sum, const DocumentEntry& document) {
                                       return sum + static_cast<std::uint64_t>(document.page_count) + 2;
                                     })
                   : documents_.size();
  // The range is posted at once while SetProgress is buffered, so the window gets the range before
  // the first position.
  reporter_.SetRange(0, static_cast<double>(progress_));
  reporter_.SetProgress(0);
  try {
    // A cancel asked before the pass starts ends the run here with the Canceled line.
    CheckCanceled();
    if (job_)
      StampRun();
    else
      UndoRun();
  } catch (const UserCanceledException&) {
    reporter_.LogString(StringId::Canceled, {});
  } catch (...) {
    // The thread's last catch: nothing may leave a detached thread; the passes catch
    // what they expect.
    reporter_.Log(Utf8ToWide(PlainEscapedFailure(std::current_exception()).value_or("")));
  }
  // The CSV follows any failure line; it stays empty when no document line was written.
  reporter_.AddCsv(csv_);
}

void RunJob::WriteCsvLine(std::string_view first, std::string_view last, std::wstring_view path,
                          std::wstring_view new_path, std::string_view error) {
  // The header goes in only before the first line, so CSV text is either empty or starts with it.
  if (csv_.empty()) csv_ = kCsvHeader;
  csv_ += CsvField(first) + ',' + CsvField(last) + ',' + CsvField(WideToUtf8(path)) + ',' +
          CsvField(WideToUtf8(new_path)) + ',' + CsvField(error) + '\n';
}

bool RunJob::RunToEnd(RunQueue& queue, std::string_view canceled_first, std::string_view stopped_first) {
  try {
    RunRequestLoop(pool_, reporter_, queue);
  } catch (const UserCanceledException&) {
    // The documents not reached are named before the cancel passes on to ThreadMain, which logs
    // it.
    queue.EndEarly(canceled_first);
    throw;
  } catch (const DesktopException& stop) {
    // No server is left: the run cannot go on, and says which documents it left.
    reporter_.LogString(StringId::RunStopped, {std::string_view(PlainFailure(stop))});
    queue.EndEarly(stopped_first);
    return false;
  }
  return true;
}

std::optional<std::string> RunJob::KeepRename(void (RenameKeeper::*keep)(std::string_view, std::string_view),
                                              const std::wstring& old_path, const std::wstring& new_path) {
  // Without a keeper, renames are neither kept nor reported.
  if (keeper_ == nullptr) return std::nullopt;
  try {
    (keeper_->*keep)(WideToUtf8(old_path), WideToUtf8(new_path));
  } catch (const DesktopException& failure) {
    support::log_warn("deskmill::run", "the rename of {} to {} is not kept: {}", WideToUtf8(old_path),
                      WideToUtf8(new_path), failure.what());
    // Only the run's first failure is returned, and none when loss_told was set; later failures
    // reach only the program log.
    if (!std::exchange(rename_loss_told_, true)) return failure.what();
  }
  return std::nullopt;
}

void RunJob::KeepRenameSent(const std::wstring& old_path, const std::wstring& new_path) {
  const std::optional<std::string> failure = KeepRename(&RenameKeeper::KeepRenameSent, old_path, new_path);
  // Ask answers false when the user declines, cancels meanwhile or the window goes away, and each
  // of these ends the run as a cancel.
  if (failure &&
      !reporter_.Ask(StringId::RenameNotKeptInRun, {std::wstring_view(new_path), std::string_view(*failure)}))
    throw UserCanceledException();
}

void RunJob::KeepRenameDone(const std::wstring& old_path, const std::wstring& new_path) {
  // A rename the server already made cannot be held back, so a failure to keep it is only logged
  // and the run goes on.
  if (const std::optional<std::string> failure = KeepRename(&RenameKeeper::KeepRenameDone, old_path, new_path))
    reporter_.LogString(StringId::RenameNotKept, {std::wstring_view(new_path), std::string_view(*failure)});
}

void RunJob::CheckCanceled() const {
  if (reporter_.IsCanceled()) throw UserCanceledException();
}

}  // namespace deskmill
