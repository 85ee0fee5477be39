#pragma once

// One run of the Run page on a worker thread of its own: a stamp run, which numbers
// the documents one after another while several servers stamp them at once, or an
// undo run, which takes the program's stamps off them again. The run reaches windows
// only through its reporter and the documents' rename sink; each rename is kept at
// once, on the run's thread, by its rename keeper.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "deskmill/src/core/documents/document_entry.h"
#include "deskmill/src/core/progress/progress_reporter.h"
#include "deskmill/src/core/pool/request_loop.h"
#include "deskmill/src/core/pool/server_leases.h"
#include "deskmill/src/core/numbering/stamp_job.h"
#include "deskmill/src/core/runs/rename_keeper.h"

namespace deskmill {

inline constexpr std::string_view kCsvHeader = "Bates,Number,File,New Name (if renamed) ,Error (if any)\n";

// A CSV field as the run writes it: as it is, or between double quotes with inner
// quotes doubled when it holds a comma, a quote or a line break.
std::string CsvField(std::string_view text);

class RunJob {
 public:
  // Both are built on the window's thread: the reporter registers its cancel callback
  // with `sink` there.
  RunJob(StampJob job, std::vector<DocumentEntry> documents, ProgressSink& sink, ServerLeases& pool);
  RunJob(std::vector<DocumentEntry> documents, ProgressSink& sink, ServerLeases& pool);

  // Where each rename is kept as it happens; none keeps nothing. `loss_told`: the user
  // was told before the run that its names may not be kept, and is not asked again. Set
  // before Start.
  void SetRenameKeeper(RenameKeeper* keeper, bool loss_told) {
    keeper_ = keeper;
    rename_loss_told_ = loss_told;
  }

  // Runs ThreadMain on a detached thread. The owner keeps the job alive until the sink
  // has received the finished event.
  void Start();
  void ThreadMain();

  // Appends one line, after the header when the text is still empty.
  void WriteCsvLine(std::string_view first, std::string_view last, std::wstring_view path,
                    std::wstring_view new_path, std::string_view error);
  // Throws UserCanceledException once the user has asked to cancel.
  void CheckCanceled() const;

  const std::string& csvText() const { return csv_; }

 private:
  // A run's requests, which names the documents it did not reach when it ends first.
  class RunQueue : public RequestQueue {
   public:
    virtual void EndEarly(std::string_view reason) = 0;
  };
  class StampQueue;
  class UndoQueue;

  void StampRun();
  void UndoRun();
  // Runs the queue to its end, true when it got there. A cancel names what is left with
  // `canceled_first` and passes on; no server left logs why and names what is left with
  // `stopped_first`.
  bool RunToEnd(RunQueue& queue, std::string_view canceled_first, std::string_view stopped_first);
  // A save that renames is kept before it goes out. The first rename of the run that
  // cannot be kept asks the user whether the run goes on: UserCanceledException when
  // not; after it, the names lost pass without a word.
  void KeepRenameSent(const std::wstring& old_path, const std::wstring& new_path);
  // A rename the server made; the first of the run that cannot be kept is logged.
  void KeepRenameDone(const std::wstring& old_path, const std::wstring& new_path);
  // Why the keeper could not keep the rename, when none failed before in this run.
  std::optional<std::string> KeepRename(void (RenameKeeper::*keep)(std::string_view, std::string_view),
                                        const std::wstring& old_path, const std::wstring& new_path);

  std::optional<StampJob> job_;
  std::vector<DocumentEntry> documents_;
  ProgressReporter reporter_;
  ServerLeases& pool_;
  std::string csv_;
  std::uint64_t progress_ = 0;
  RenameKeeper* keeper_ = nullptr;
  bool rename_loss_told_ = false;
};

}  // namespace deskmill
