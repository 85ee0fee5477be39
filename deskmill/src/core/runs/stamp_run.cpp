#include <algorithm>
#include <cstdint>
#include <deque>
#include <exception>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "deskmill/src/core/runs/document_lease.h"
#include "deskmill/src/core/app/exceptions.h"
#include "deskmill/src/core/documents/file_names.h"
#include "deskmill/src/core/documents/page_count_limit.h"
#include "deskmill/src/core/pool/plain_failure.h"
#include "deskmill/src/core/pool/os_string_text.h"
#include "deskmill/src/core/pool/request_loop.h"
#include "deskmill/src/core/runs/answers_at_end.h"
#include "deskmill/src/core/app/text.h"
#include "deskmill/src/core/runs/run_job.h"
#include "deskmill/src/core/fonts/winansi_text.h"

namespace deskmill {
namespace {


// The file name's text from its last "." on; a "." in a folder's name does not count.
std::wstring ExtensionOf(std::wstring_view path) {
  const std::size_t slash = path.rfind(L'/');
  const std::wstring_view name = slash == std::wstring_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind(L'.');
  return dot == std::wstring_view::npos ? std::wstring() : std::wstring(name.substr(dot));
}

// A listed count of 0 says nothing (a document handed over without its count), and one
// that its file cannot hold says nothing true: such a document is stamped as one page,
// and the answer's real count renumbers it like any wrong count, so that it never
// uses up numbers for pages it does not have.
std::int32_t PageCountToStamp(const DocumentEntry& document) {
  if (document.page_count < 1) return 1;
  const PageCountLimit limit = MostPagesPossible(document.path);
  return static_cast<std::uint64_t>(document.page_count) > limit.pages ? 1 : document.page_count;
}

// What the run tells of a document it did not stamp because it ended first.
constexpr std::string_view kCanceledFirst = "the run was canceled first; stamp it in a new run.";
constexpr std::string_view kStoppedFirst = "the run stopped first; stamp it in a new run.";

// Whether two renaming saves would give their documents one path: the same text, or
// the same name in the same folder reached another way.
bool SameTarget(const std::wstring& one, const std::wstring& other) {
  if (one == other) return true;
  if (BaseNameOf(one) != BaseNameOf(other)) return false;
  const std::optional<platform::FileIdentity> folder = IdentityOfFile(DirectoryOf(one));
  return folder && folder == IdentityOfFile(DirectoryOf(other));
}

// A renaming save that wrote the update and then could not rename says so by this note
// of its Error: the document holds its stamps under its old name.
bool SavedUnderOldName(const numbrell::ResponseWrapper& response) {
  return response.has_error() && response.error().notes().contains("saved_as");
}

template <typename Lease>
std::unique_ptr<Lease> TakeFront(std::deque<std::unique_ptr<Lease>>& queue) {
  std::unique_ptr<Lease> front = std::move(queue.front());
  queue.pop_front();
  return front;
}

}  // namespace


// The documents in list order, stamped side by side and saved oldest first: requests
// are built strictly in order on the one job, so the numbers follow the list although
// several servers work at once, and a document is saved only after its own page count
// was confirmed. Every outcome is told in list order: the saves in flight come before
// the stamps in flight, which come before the documents still waiting.
class RunJob::StampQueue final : public RunQueue {
 public:
  explicit StampQueue(RunJob& run) : run_(run), job_(*run.job_) {
    std::uint64_t done = 0;
    for (const DocumentEntry& document : run.documents_) {
      done += static_cast<std::uint64_t>(document.page_count) + 2;
      progress_after_.push_back(done);
    }
  }

  // A file that a server is still stamping or saving waits for it, as it would with one
  // server: the same file named twice in the list, stamped by two servers at once, got
  // two updates each written over the original, and one of them was lost.
  bool HasRequestToSend() override {
    if (!DocumentsLeft()) return false;
    const std::wstring& next = retries_.empty() ? run_.documents_[cursor_].path : retries_.front().document.path;
    return !AnyLeaseOn(stamps_, next) && !AnyLeaseOn(saves_, next);
  }

  void SendNext(std::uint64_t lease) override {
    Queued next = TakeNextDocument();
    std::unique_ptr<StampLease> stamp;
    try {
      numbrell::RequestWrapper request;
      BuildRequest(next, request);
      const std::wstring& path = next.document.path;
      const std::wstring new_name = job_.NewDocumentName(ExtensionOf(path));
      std::wstring new_path = new_name.empty() ? std::wstring() : JoinPath(DirectoryOf(path), new_name);
      stamp = std::make_unique<StampLease>(next.document, run_.pool_, std::exchange(lease, 0), run_.reporter_, job_,
                                           std::move(new_path), next.place);
      run_.pool_.send(request, stamp->lease(), true, &run_.reporter_.CancelEvent());
    } catch (const UserCanceledException&) {
      run_.pool_.release(lease);
      retries_.push_front(std::move(next));
      throw;
    } catch (const DesktopException& failure) {
      // The document is dropped and its server replaced; the numbers it was counted with
      // stay used up. It is told in its turn, after the documents before it.
      run_.pool_.release(lease);
      auto failed = std::make_unique<StampLease>(std::move(next.document), run_.pool_, 0, run_.reporter_, job_,
                                                 std::wstring(), next.place);
      failed->SetFailure(PlainFailure(failure));
      stamps_.push_back(std::move(failed));
      return;
    }
    job_.counters().AdvanceDocument();
    stamps_.push_back(std::move(stamp));
  }

  std::vector<std::uint64_t> AwaitedAnswers() override {
    std::vector<std::uint64_t> awaited;
    // Of two answers ready at once the save is finished first.
    if (!saves_.empty()) awaited.push_back(saves_.front()->lease());
    // A stamp whose save would go where a save in flight goes waits for that one, so
    // that the server refuses the second before it writes anything.
    if (!stamps_.empty() && !TargetInFlight(*stamps_.front())) awaited.push_back(stamps_.front()->lease());
    return awaited;
  }

  void TakeAnswer(std::uint64_t lease) override {
    if (!saves_.empty() && saves_.front()->lease() == lease)
      TakeSave();
    else
      TakeStamp();
  }

  // A document that failed while documents before it were still in flight is told in
  // its turn, after them.
  bool TakeSettled() override {
    if (!stamps_.empty() && stamps_.front()->failure()) {
      Settle(TakeFront(stamps_));
      return true;
    }
    if (saves_.empty() || !saves_.front()->failure()) return false;
    const std::unique_ptr<StampLease> failed = TakeFront(saves_);
    ReportFailure(*failed, *failed->failure());
    return true;
  }

  // Every document is done: the bar is full, also past rows without a file.
  void Finish() { SetProgress(progress_after_.empty() ? 0 : progress_after_.back()); }

  // The run ends before its documents are: the saves in flight are read as far as their
  // answers have come, and every other document is named as not stamped, for `reason`.
  void EndEarly(std::string_view reason) override {
    AnswersAtEnd answers(run_.pool_);
    while (!saves_.empty()) {
      if (TakeSettled()) continue;
      if (answers.Arrived(saves_.front()->lease())) {
        TakeSave();
        continue;
      }
      // Still writing when the run ends: only undo can tell what reached the disk.
      const std::unique_ptr<StampLease> unknown = TakeFront(saves_);
      ReportPartlySaved(*unknown, "The run ended while the stamping server was saving it.", {});
    }
    while (!stamps_.empty()) {
      const std::unique_ptr<StampLease> unsaved = TakeFront(stamps_);
      if (unsaved->failure())
        ReportFailure(*unsaved, *unsaved->failure());
      else
        ReportNotStamped(unsaved->document().path, reason);
    }
    for (; !retries_.empty(); retries_.pop_front()) ReportNotStamped(retries_.front().document.path, reason);
    while (DocumentsLeft()) ReportNotStamped(run_.documents_[cursor_++].path, reason);
  }

 private:
  // A document still to be stamped, first or again.
  struct Queued {
    DocumentEntry document;
    RunPlace place;
  };

  bool DocumentsLeft() {
    // An entry without a path is passed over.
    while (cursor_ < run_.documents_.size() && run_.documents_[cursor_].path.empty()) ++cursor_;
    return !retries_.empty() || cursor_ < run_.documents_.size();
  }

  Queued TakeNextDocument() {
    if (retries_.empty()) {
      const std::size_t order = cursor_++;
      return {run_.documents_[order], RunPlace{order, false}};
    }
    Queued next = std::move(retries_.front());
    retries_.pop_front();
    return next;
  }

  // Builds the stamp request on the job. A count that no server has confirmed and that
  // one request could not carry is learnt from a server first: the document goes out as
  // one page and its answer renumbers it.
  void BuildRequest(Queued& next, numbrell::RequestWrapper& request) {
    std::int32_t pages = next.place.count_known ? next.document.page_count : PageCountToStamp(next.document);
    try {
      job_.BuildStampRequest(next.document.path, pages, request);
    } catch (const StampRequestTooLargeError&) {
      if (next.place.count_known || pages == 1) throw;
      job_.RewindToDocumentStart();
      pages = 1;
      job_.BuildStampRequest(next.document.path, pages, request);
    }
    next.document.page_count = pages;
  }

  bool TargetInFlight(const StampLease& stamp) const {
    if (stamp.newPath().empty()) return false;
    return std::ranges::any_of(saves_, [&](const std::unique_ptr<StampLease>& save) {
      return !save->newPath().empty() && SameTarget(save->newPath(), stamp.newPath());
    });
  }

  // A failed document waits for the saves before it.
  void Settle(std::unique_ptr<StampLease> failed) {
    if (saves_.empty())
      ReportFailure(*failed, *failed->failure());
    else
      saves_.push_back(std::move(failed));
  }

  void TakeStamp() {
    std::unique_ptr<StampLease> stamp = TakeFront(stamps_);
    try {
      numbrell::ResponseWrapper response;
      run_.pool_.receive(response, stamp->lease(), &run_.reporter_.CancelEvent());
      const std::int64_t page_count = response.stamp().page_count();
      if (page_count != stamp->document().page_count) {
        Renumber(std::move(stamp), page_count);
        return;
      }
      numbrell::RequestWrapper save;
      save.set_uri("/nbl/save");
      if (!stamp->newPath().empty())
        *save.mutable_save()->mutable_file_path() = OsStringFromWide(stamp->newPath());
      // A few bytes that never wait for room; the stamp is done, so the save goes out
      // even when a cancel came meanwhile.
      run_.pool_.send(save, stamp->lease(), false, nullptr);
      saves_.push_back(std::move(stamp));
    } catch (const UserCanceledException&) {
      // Not saved: it is named with the others the run did not stamp.
      stamps_.push_front(std::move(stamp));
      throw;
    } catch (const DesktopException& failure) {
      stamp->SetFailure(PlainFailure(failure));
      Settle(std::move(stamp));
    }
  }

  // The list's count was wrong: this document is numbered again from its first page,
  // and every later one in flight after it; the servers that hold their stamps are
  // replaced without waiting for them. They go before the documents still waiting to be
  // stamped again, which follow them in the list: a second wrong count while earlier
  // ones are still being stamped again must not send its document to the end of the run.
  void Renumber(std::unique_ptr<StampLease> stamp, std::int64_t page_count) {
    std::swap(job_, stamp->snapshot());
    job_.RewindToDocumentStart();
    Queued renumbered{stamp->document(), RunPlace{stamp->place().order, true}};
    renumbered.document.page_count = static_cast<std::int32_t>(std::min<std::int64_t>(page_count, INT32_MAX));
    std::deque<Queued> again = {std::move(renumbered)};
    while (!stamps_.empty()) {
      const std::unique_ptr<StampLease> later = TakeFront(stamps_);
      again.push_back({later->document(), later->place()});
    }
    retries_.insert(retries_.begin(), std::make_move_iterator(again.begin()), std::make_move_iterator(again.end()));
  }

  void TakeSave() {
    const std::unique_ptr<StampLease> save = TakeFront(saves_);
    const std::wstring path = save->document().path;
    numbrell::ResponseWrapper response;
    try {
      // Its answer is a few bytes, there once the server is ready: reading never waits.
      run_.pool_.receive(response, save->lease(), nullptr);
    } catch (const IoException& failure) {
      ReportPartlySaved(*save, "The stamping server stopped while saving it.", failure.what());
      return;
    } catch (const DesktopException& failure) {
      if (SavedUnderOldName(response)) {
        const std::wstring kept = FormatString(StringId::StampedNotRenamed, {std::wstring_view(save->newPath()),
                                                                              std::string_view(PlainFailure(failure))});
        ReportSaved(*save, path, L"", kept);
      } else {
        ReportFailure(*save, PlainFailure(failure));
      }
      return;
    }
    const std::wstring& new_path = save->newPath();
    if (!new_path.empty()) save->document().Rename(new_path);
    ReportSaved(*save, path, new_path, L"");
    save->SetDone(true);
  }

  void SetProgress(std::uint64_t progress) {
    run_.progress_ = progress;
    run_.reporter_.SetProgress(static_cast<double>(progress));
  }
  // The bar goes past a document once it is told, saved or not.
  void Passed(const StampLease& lease) { SetProgress(progress_after_[lease.place().order]); }

  // The log line with the numbers and the path the document has now, and its CSV row
  // under the path it had; `error` tells what went wrong besides.
  void ReportSaved(StampLease& save, const std::wstring& old_path, const std::wstring& new_path,
                   const std::wstring& error) {
    const DocumentEntry& entry = save.document();
    run_.reporter_.LogString(StringId::BatesRangeAndPath,
                             {std::string_view(save.snapshot().BatesRangeText()), std::wstring_view(entry.path)});
    // Images are stamped in TrueType fonts of their own, which show more.
    const UnshownCharacters& unshown = save.snapshot().unshownCharacters();
    if (!unshown.empty() && AsciiLowered(ExtensionOf(entry.path)) == L".pdf") {
      run_.reporter_.LogString(StringId::PrintedAsQuestionMarks,
                               {std::wstring_view(entry.path), std::string_view(DescribeUnshown(unshown))});
    }
    if (!error.empty()) run_.reporter_.Log(error);
    Passed(save);
    const BatesNumberRange range = save.snapshot().GetBatesNumberRange();
    run_.WriteCsvLine(range.first, range.last, old_path, new_path, WideToUtf8(error));
  }

  void ReportFailure(const StampLease& failed, std::string_view failure) {
    const std::wstring& path = failed.document().path;
    run_.reporter_.LogString(StringId::ErrorWhileStamping, {std::wstring_view(path), failure});
    run_.WriteCsvLine("", "", path, L"", "Not stamped. " + std::string(failure));
    Passed(failed);
  }

  // The server stopped or was given up while saving: it may have written part of the
  // update, which undo cuts off again.
  void ReportPartlySaved(const StampLease& save, std::string_view happened, std::string_view detail) {
    const std::wstring& path = save.document().path;
    std::string error = std::string(happened) + " " + WideToUtf8(LoadString(StringId::MayBePartlySaved));
    if (!detail.empty()) error += " (" + std::string(detail) + ")";
    run_.reporter_.LogString(StringId::ErrorWhileSaving, {std::wstring_view(path), std::string_view(error)});
    run_.WriteCsvLine("", "", path, L"", "May be partly saved. " + error);
    Passed(save);
  }

  // A document the run did not reach: the bar stays where the run ended.
  void ReportNotStamped(const std::wstring& path, std::string_view reason) {
    run_.reporter_.LogString(StringId::NotStampedBecause, {std::wstring_view(path), reason});
    run_.WriteCsvLine("", "", path, L"", "Not stamped: " + std::string(reason));
  }

  RunJob& run_;
  StampJob& job_;
  // The progress once each document of the list is told.
  std::vector<std::uint64_t> progress_after_;
  std::size_t cursor_ = 0;
  std::deque<Queued> retries_;
  // Leases still queued when the run ends are not done: their servers, which may hold
  // unsaved stamps, are replaced.
  std::deque<std::unique_ptr<StampLease>> stamps_;
  std::deque<std::unique_ptr<StampLease>> saves_;
};

void RunJob::StampRun() {
  progress_ = 0;
  StampQueue queue(*this);
  if (RunToEnd(queue, kCanceledFirst, kStoppedFirst)) queue.Finish();
}

}  // namespace deskmill
