/*
 * Runs CheckDocuments as the worker of a progress dialog and keeps its result for the owner to
 * read after the dialog closes.
 */
#include "deskmill/src/core/documents/checker_thread.h"

#include "deskmill/src/core/progress/progress_reporter.h"

namespace deskmill {

CCheckerThread::CCheckerThread(ServerLeases& leases, std::vector<std::wstring> inputs, bool expand_folders)
    : leases_(leases), inputs_(std::move(inputs)), expand_folders_(expand_folders) {}

void CCheckerThread::Run(ProgressSink& sink) {
  // Each text replaces the dialog's status line.
  ProgressReporter reporter(sink, true);
  result_ = CheckDocuments(reporter, leases_, inputs_, expand_folders_);
  // A cancel seen after the check discards any partial result, so result() then holds nothing.
  if (reporter.IsCanceled()) result_.reset();
}

}  // namespace deskmill
