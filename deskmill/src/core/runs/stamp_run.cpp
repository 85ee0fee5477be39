#include <algorithm>
#include <array>
#include <chrono>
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
#include "deskmill/src/core/pool/os_string_text.h"
#include "deskmill/src/core/pool/request_loop.h"
#include "deskmill/src/core/app/text.h"
#include "deskmill/src/core/runs/run_job.h"
#include "deskmill/src/core/fonts/winansi_text.h"

namespace deskmill {
namespace {

// Saves in flight at a cancel get this long to answer, so that what was saved is
// logged; well within the second in which a cancel must end every wait.
constexpr std::chrono::milliseconds kSaveGraceAtCancel{750};

// The file name's text from its last "." on; a "." in a folder's name does not count.
std::wstring ExtensionOf(std::wstring_view path) {
  const std::size_t slash = path.rfind(L'/');
  const std::wstring_view name = slash == std::wstring_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind(L'.');
  return dot == std::wstring_view::npos ? std::wstring() : std::wstring(name.substr(dot));
}

// A listed count of 0 says nothing (a document handed over without its count): it is
// stamped as one page, and the answer's real count renumbers it like any wrong count.
std::int32_t PageCountToStamp(std::int32_t listed) { return std::max(listed, std::int32_t{1}); }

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
// was confirmed.
class RunJob::StampQueue final : public RequestQueue {
 public:
  explicit StampQueue(RunJob& run) : run_(run), job_(*run.job_) {}

  // A file that a server is still stamping or saving waits for it, as it would with one
  // server: the same file named twice in the list, stamped by two servers at once, got
  // two updates each written over the original, and one of them was lost.
  bool HasRequestToSend() override {
    if (!DocumentsLeft()) return false;
    const std::wstring& next = retries_.empty() ? run_.documents_[cursor_].path : retries_.front().path;
    return !AnyLeaseOn(stamps_, next) && !AnyLeaseOn(saves_, next);
  }

  void SendNext(std::uint64_t lease) override {
    const bool retry = !retries_.empty();
    DocumentEntry document = retry ? std::move(retries_.front()) : run_.documents_[cursor_++];
    if (retry)
      retries_.pop_front();
    else
      document.page_count = PageCountToStamp(document.page_count);
    const std::wstring path = document.path;
    std::unique_ptr<StampLease> stamp;
    try {
      numbrell::RequestWrapper request;
      job_.BuildStampRequest(document.path, document.page_count, request);
      const std::wstring new_name = job_.NewDocumentName(ExtensionOf(document.path));
      std::wstring new_path = new_name.empty() ? std::wstring() : JoinPath(DirectoryOf(document.path), new_name);
      stamp = std::make_unique<StampLease>(std::move(document), run_.pool_, std::exchange(lease, 0), run_.reporter_,
                                           job_, std::move(new_path));
      run_.pool_.send(request, stamp->lease(), true, &run_.reporter_.CancelEvent());
    } catch (const std::exception& failure) {
      // The document is dropped and its server replaced; its numbers stay used up.
      run_.pool_.release(lease);
      ReportFailure(path, failure.what());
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

  // A document that failed while documents before it were being saved is reported in
  // its turn, after them.
  bool TakeSettled() override {
    if (saves_.empty() || !saves_.front()->failure()) return false;
    const std::unique_ptr<StampLease> failed = TakeFront(saves_);
    ReportFailure(failed->document().path, *failed->failure());
    return true;
  }

  // At a cancel: the saves in flight get a short while to answer; those that do not are
  // given up with their servers and reported as such.
  void FinishSavesAtCancel() {
    const auto until = std::chrono::steady_clock::now() + kSaveGraceAtCancel;
    while (!saves_.empty()) {
      if (TakeSettled()) continue;
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      const std::array<std::uint64_t, 1> front = {saves_.front()->lease()};
      if (left.count() <= 0 || run_.pool_.awaitAnswer(front, false, nullptr, static_cast<int>(left.count())) == 0)
        break;
      TakeSave();
    }
    while (!saves_.empty()) {
      if (TakeSettled()) continue;
      ReportPartlySaved(TakeFront(saves_)->document().path, "The run was canceled during the save.");
    }
  }

 private:
  bool DocumentsLeft() {
    // An entry without a path is passed over.
    while (cursor_ < run_.documents_.size() && run_.documents_[cursor_].path.empty()) ++cursor_;
    return !retries_.empty() || cursor_ < run_.documents_.size();
  }

  bool TargetInFlight(const StampLease& stamp) const {
    if (stamp.newPath().empty()) return false;
    return std::ranges::any_of(saves_, [&](const std::unique_ptr<StampLease>& save) {
      return !save->newPath().empty() && SameTarget(save->newPath(), stamp.newPath());
    });
  }

  void TakeStamp() {
    std::unique_ptr<StampLease> stamp = TakeFront(stamps_);
    const std::wstring path = stamp->document().path;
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
        *save.mutable_save()->mutable_file_path() = OsStringFromUtf8(WideToUtf8(stamp->newPath()));
      // A few bytes that never wait for room; the stamp is done, so the save goes out
      // even when a cancel came meanwhile.
      run_.pool_.send(save, stamp->lease(), false, nullptr);
      saves_.push_back(std::move(stamp));
    } catch (const std::exception& failure) {
      if (stamp && !saves_.empty()) {
        stamp->SetFailure(failure.what());
        saves_.push_back(std::move(stamp));
      } else {
        ReportFailure(path, failure.what());
      }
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
    stamp->document().page_count = static_cast<std::int32_t>(std::min<std::int64_t>(page_count, INT32_MAX));
    std::deque<DocumentEntry> again = {stamp->document()};
    while (!stamps_.empty()) again.push_back(TakeFront(stamps_)->document());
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
      ReportPartlySaved(path, failure.what());
      return;
    } catch (const std::exception& failure) {
      if (SavedUnderOldName(response)) {
        const std::wstring kept =
            FormatString(StringId::StampedNotRenamed, {std::wstring_view(save->newPath()), std::string_view(failure.what())});
        ReportSaved(*save, path, L"", kept);
      } else {
        ReportFailure(path, failure.what());
      }
      return;
    }
    const std::wstring& new_path = save->newPath();
    if (!new_path.empty()) save->document().Rename(new_path);
    ReportSaved(*save, path, new_path, L"");
    save->SetDone(true);
  }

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
    run_.progress_ += static_cast<std::uint64_t>(entry.page_count) + 2;
    run_.reporter_.SetProgress(static_cast<double>(run_.progress_));
    const BatesNumberRange range = save.snapshot().GetBatesNumberRange();
    run_.WriteCsvLine(range.first, range.last, old_path, new_path, WideToUtf8(error));
  }

  void ReportFailure(const std::wstring& path, std::string_view failure) {
    run_.reporter_.LogString(StringId::ErrorWhileStamping, {std::wstring_view(path), failure});
    run_.WriteCsvLine("", "", path, L"", failure);
  }

  // The connection ended while the server was saving: it may have written part of the
  // update, which undo cuts off again.
  void ReportPartlySaved(const std::wstring& path, std::string_view failure) {
    const std::string error = std::string(failure) + "\r\n" + WideToUtf8(LoadString(StringId::MayBePartlySaved));
    run_.reporter_.LogString(StringId::ErrorWhileSaving, {std::wstring_view(path), std::string_view(error)});
    run_.WriteCsvLine("", "", path, L"", error);
  }

  RunJob& run_;
  StampJob& job_;
  std::size_t cursor_ = 0;
  std::deque<DocumentEntry> retries_;
  // Leases still queued when the run ends are not done: their servers, which may hold
  // unsaved stamps, are replaced.
  std::deque<std::unique_ptr<StampLease>> stamps_;
  std::deque<std::unique_ptr<StampLease>> saves_;
};

void RunJob::StampRun() {
  progress_ = 0;
  StampQueue queue(*this);
  try {
    RunRequestLoop(pool_, reporter_.CancelEvent(), queue);
  } catch (const UserCanceledException&) {
    queue.FinishSavesAtCancel();
    throw;
  }
}

}  // namespace deskmill
