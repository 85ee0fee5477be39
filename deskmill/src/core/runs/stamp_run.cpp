#include <algorithm>
#include <cstdint>
#include <deque>
#include <exception>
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
#include "deskmill/src/core/runs/stamp_request.h"
#include "deskmill/src/core/fonts/winansi_text.h"
#include "protocol/src/note_keys.h"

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
  return response.has_error() && response.error().notes().contains(std::string(protocol::kSavedAsNote));
}

// Images are stamped frame by frame through ImageMagick, at hundreds of times the cost
// of a PDF page.
bool IsImage(const std::wstring& path) {
  const std::wstring extension = AsciiLowered(ExtensionOf(path));
  if (extension.empty()) return false;
  const std::optional<support::DocumentFormat> format = support::document_format_of(WideToUtf8(extension.substr(1)));
  return format && *format != support::DocumentFormat::Pdf;
}

}  // namespace


// The documents are numbered strictly in list order on the one job: each request is
// built from the job as the document before it left it, and a document's numbers are
// final once every document before it has had its page count confirmed by its stamp's
// answer (or has failed, which leaves its numbers used up as built). So requests may be
// sent, and stamp answers taken, in any order, while a save goes out only for a
// document whose numbers are final, and every outcome is told in list order. A count
// that proves wrong numbers that document again from its first page and every document
// built after it; none of those was saved, since their numbers were not final.
//
// An idle server takes the first document whose count is not confirmed when that one is
// still waiting, so the run always moves on; while it is in flight, an image further on
// goes ahead of its turn: images cost hundreds of times what a PDF page costs, and
// would otherwise hold every server that stamped a later document while one image is
// stamped.
class RunJob::StampQueue final : public RunQueue {
 public:
  explicit StampQueue(RunJob& run) : run_(run), job_(*run.job_) {
    std::uint64_t done = 0;
    for (const DocumentEntry& document : run.documents_) {
      done += static_cast<std::uint64_t>(document.page_count) + 2;
      progress_after_.push_back(done);
    }
  }

  bool HasRequestToSend() override {
    BuildAhead();
    return NextToSend().has_value();
  }

  void SendNext(std::uint64_t lease) override {
    const std::optional<std::size_t> place = NextToSend();
    if (!place) {
      run_.pool_.release(lease);
      return;
    }
    Built& next = built_[*place];
    StampLease& stamp = *next.lease;
    stamp.Lend(lease);
    try {
      run_.pool_.send(next.request, lease, true, &run_.reporter_.CancelEvent());
    } catch (const UserCanceledException&) {
      // Not sent: it is named with the others the run did not stamp.
      stamp.EndNow();
      throw;
    } catch (const DesktopException& failure) {
      // The document is dropped and its server replaced; the numbers it was counted with
      // stay used up, but its document number goes to the next document, as the counters
      // move past a document only once it is sent: the documents built after it are
      // built again.
      stamp.EndNow();
      stamp.SetFailure(PlainFailure(failure));
      next.stage = Stage::Failed;
      job_ = StampJob(stamp.snapshot());
      TakeBackAfter(*place);
      return;
    }
    next.stage = Stage::Stamping;
    next.request.Clear();
    ShowWorkDone();
  }

  std::vector<std::uint64_t> AwaitedAnswers() override {
    std::vector<std::uint64_t> awaited;
    // Of two answers ready at once the save is finished first, the oldest first.
    for (const Stage stage : {Stage::Saving, Stage::Stamping})
      for (const Built& entry : built_)
        if (entry.stage == stage) awaited.push_back(entry.lease->lease());
    return awaited;
  }

  void TakeAnswer(std::uint64_t lease) override {
    const auto answered = std::ranges::find_if(built_, [&](const Built& entry) {
      return (entry.stage == Stage::Stamping || entry.stage == Stage::Saving) && entry.lease->lease() == lease;
    });
    const auto place = static_cast<std::size_t>(answered - built_.begin());
    if (answered->stage == Stage::Saving)
      TakeSave(place);
    else
      TakeStamp(place);
  }

  // Sends the next save whose numbers are final, or tells the first document when it is
  // through: saved, or failed.
  bool TakeSettled() override {
    if (SendNextSave(built_.size())) return true;
    if (built_.empty()) return false;
    Built& front = built_.front();
    if (front.stage == Stage::Saved)
      TellSaved(front);
    else if (front.stage == Stage::Failed)
      ReportFailure(*front.lease, *front.lease->failure());
    else
      return false;
    built_.pop_front();
    return true;
  }

  // Every document is done: the bar is full, also past rows without a file.
  void Finish() { SetProgress(progress_after_.empty() ? 0 : progress_after_.back()); }

  // The run ends before its documents are: the saves in flight are read as far as their
  // answers have come, and every other document is named as not stamped, for `reason`.
  void EndEarly(std::string_view reason) override {
    AnswersAtEnd answers(run_.pool_);
    while (!built_.empty()) {
      StampLease& front = *built_.front().lease;
      switch (built_.front().stage) {
        case Stage::Saving:
          if (answers.Arrived(front.lease())) {
            TakeSave(0);
            continue;
          }
          // Still writing when the run ends: only undo can tell what reached the disk.
          ReportPartlySaved(front, "The run ended while the stamping server was saving it.", {});
          break;
        case Stage::Saved:
          TellSaved(built_.front());
          break;
        case Stage::Failed:
          ReportFailure(front, *front.failure());
          break;
        default:
          ReportNotStamped(front.document().path, reason);
      }
      built_.pop_front();
    }
    for (; !retries_.empty(); retries_.pop_front()) ReportNotStamped(retries_.front().document.path, reason);
    while (DocumentsLeft()) ReportNotStamped(run_.documents_[cursor_++].path, reason);
    // Stamps that were not saved are undone work: the bar shows the documents told.
    run_.progress_ = told_;
    run_.reporter_.SetProgress(static_cast<double>(told_));
  }

 private:
  // A document still to be stamped, first or again.
  struct Queued {
    DocumentEntry document;
    RunPlace place;
  };

  enum class Stage {
    Built,     // its request waits for a server
    Stamping,  // its stamp is in flight
    Stamped,   // its count is confirmed; it waits until its numbers are final
    Saving,    // its save is in flight
    Saved,     // its save's answer waits to be told in its turn
    Failed,    // waits to be told in its turn
  };

  // What a save's answer said.
  enum class SaveEnd {
    Saved,
    NotRenamed,   // saved under its old name: `detail` tells why it was not renamed
    Refused,      // an Error answer: `detail`
    ServerLost,   // the server stopped while saving: `detail`
  };

  // A document whose request was built, until it is told.
  struct Built {
    std::unique_ptr<StampLease> lease;
    Stage stage;
    numbrell::RequestWrapper request;  // until it is sent
    SaveEnd save_end = SaveEnd::Saved;
    std::string detail;
    std::vector<std::string> warnings;  // of its stamp's answer, told with its saved line
  };

  // Requests are built this far ahead of the first document not yet told, so that an
  // image a few documents on can go ahead of its turn; a bound, because each holds its
  // request and a copy of the job.
  static constexpr std::size_t kBuiltAhead = 64;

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

  void BuildAhead() {
    while (built_.size() < kBuiltAhead && DocumentsLeft()) Build(TakeNextDocument());
  }

  // Builds the next document's request on the job and moves the counters past it. A
  // document that cannot be built is told in its turn; the numbers it took stay used.
  void Build(Queued next) {
    numbrell::RequestWrapper request;
    try {
      BuildRequest(next, request);
      const std::wstring& path = next.document.path;
      const std::wstring new_name = job_.NewDocumentName(ExtensionOf(path));
      std::wstring new_path = new_name.empty() ? std::wstring() : JoinPath(DirectoryOf(path), new_name);
      built_.push_back({std::make_unique<StampLease>(next.document, run_.pool_, 0, run_.reporter_, job_,
                                                     std::move(new_path), next.place),
                        Stage::Built, std::move(request)});
    } catch (const DesktopException& failure) {
      auto failed = std::make_unique<StampLease>(std::move(next.document), run_.pool_, 0, run_.reporter_, job_,
                                                 std::wstring(), next.place);
      failed->SetFailure(PlainFailure(failure));
      built_.push_back({std::move(failed), Stage::Failed, {}});
      return;
    }
    job_.counters().AdvanceDocument();
  }

  // Builds the stamp request on the job. A count that no server has confirmed and that
  // one request could not carry is learnt from a server first: the document goes out as
  // one page and its answer renumbers it.
  void BuildRequest(Queued& next, numbrell::RequestWrapper& request) {
    std::int32_t pages = next.place.count_known ? next.document.page_count : PageCountToStamp(next.document);
    try {
      BuildStampRequest(job_, next.document.path, pages, request);
    } catch (const StampRequestTooLargeError&) {
      if (next.place.count_known || pages == 1) throw;
      job_.RewindToDocumentStart();
      pages = 1;
      BuildStampRequest(job_, next.document.path, pages, request);
    }
    next.document.page_count = pages;
  }

  // The first document whose count is not confirmed goes first; while it is in flight,
  // the first image that waits, or else the next document in list order. Only images go
  // ahead: a document that waits for its file keeps the documents after it waiting, as
  // in list order, so that the servers stay free for it.
  std::optional<std::size_t> NextToSend() const {
    std::size_t head = 0;
    while (head < built_.size() && built_[head].stage != Stage::Built && built_[head].stage != Stage::Stamping) ++head;
    if (head == built_.size()) return std::nullopt;
    if (built_[head].stage == Stage::Built) return MaySend(head) ? std::optional(head) : std::nullopt;
    std::optional<std::size_t> in_order;
    bool first_waiting = true;
    for (std::size_t place = head + 1; place < built_.size(); ++place) {
      if (built_[place].stage != Stage::Built) continue;
      const bool image = IsImage(built_[place].lease->document().path);
      if ((image || first_waiting) && MaySend(place)) {
        if (image) return place;
        in_order = place;
      }
      first_waiting = false;
    }
    return in_order;
  }

  // A file that a server is still stamping or saving waits for it, as it would with one
  // server: the same file named twice in the list, stamped by two servers at once, got
  // two updates each written over the original, and one of them was lost. Nor does it
  // go ahead of an earlier turn of its own file, whose stamp must come first.
  bool MaySend(std::size_t candidate) const {
    const StampLease& stamp = *built_[candidate].lease;
    for (std::size_t place = 0; place < built_.size(); ++place) {
      const Built& entry = built_[place];
      if (place == candidate) continue;
      const bool earlier = place < candidate;
      const bool holds_file = entry.stage == Stage::Stamping || entry.stage == Stage::Stamped ||
                              entry.stage == Stage::Saving || (entry.stage == Stage::Built && earlier);
      if (holds_file && entry.lease->IsOn(stamp.document().path, stamp.identity())) return false;
    }
    return true;
  }

  // Sends the save of the first stamped document whose numbers are final (every one
  // before it is confirmed, saved or failed), when it lies before `end`. Saves go out in
  // list order.
  bool SendNextSave(std::size_t end) {
    for (std::size_t place = 0; place < std::min(end, built_.size()); ++place) {
      Built& entry = built_[place];
      if (entry.stage == Stage::Saving || entry.stage == Stage::Saved || entry.stage == Stage::Failed) continue;
      if (entry.stage != Stage::Stamped || TargetInFlight(*entry.lease)) return false;
      SendSave(entry);
      return true;
    }
    return false;
  }

  void SendSave(Built& entry) {
    StampLease& stamp = *entry.lease;
    numbrell::RequestWrapper save;
    save.set_uri("/nbl/save");
    if (!stamp.newPath().empty()) {
      // Killed while the server saves, the program must find the document under either
      // name: the rename is kept before the save can make it.
      run_.KeepRenameSent(stamp.document().path, stamp.newPath());
      *save.mutable_save()->mutable_file_path() = OsStringFromWide(stamp.newPath());
    }
    try {
      // A few bytes that never wait for room; the stamp is done, so the save goes out
      // even when a cancel came meanwhile.
      run_.pool_.send(save, stamp.lease(), false, nullptr);
      entry.stage = Stage::Saving;
    } catch (const DesktopException& failure) {
      Fail(entry, PlainFailure(failure));
    }
  }

  // A save that would go where a save in flight goes waits for that one, so that the
  // server refuses the second before it writes anything.
  bool TargetInFlight(const StampLease& stamp) const {
    if (stamp.newPath().empty()) return false;
    return std::ranges::any_of(built_, [&](const Built& entry) {
      return entry.stage == Stage::Saving && !entry.lease->newPath().empty() &&
             SameTarget(entry.lease->newPath(), stamp.newPath());
    });
  }

  // A document that failed is told in its turn. When that is now, it is told before its
  // server is replaced; otherwise its server is replaced at once rather than held while
  // the documents before it are finished.
  void Fail(Built& entry, std::string failure) {
    if (&entry != &built_.front()) entry.lease->EndNow();
    entry.lease->SetFailure(std::move(failure));
    entry.stage = Stage::Failed;
    ShowWorkDone();
  }

  void TakeStamp(std::size_t place) {
    Built& entry = built_[place];
    StampLease& stamp = *entry.lease;
    try {
      numbrell::ResponseWrapper response;
      // A cancel leaves it in flight: it is named with the others the run did not stamp.
      run_.pool_.receive(response, stamp.lease(), &run_.reporter_.CancelEvent());
      const std::int64_t page_count = response.stamp().page_count();
      if (page_count != stamp.document().page_count) {
        Renumber(place, page_count);
        return;
      }
      entry.stage = Stage::Stamped;
      entry.warnings.assign(response.stamp().warnings().begin(), response.stamp().warnings().end());
      ShowWorkDone();
      // The saves it makes due go out at once: its own even when a cancel came meanwhile,
      // as its stamp is done, but after a cancel none of a document answered before it
      // out of turn, which is dropped with the stamps still in flight.
      while (SendNextSave(run_.reporter_.IsCanceled() ? place + 1 : built_.size())) {
      }
    } catch (const UserCanceledException&) {
      throw;
    } catch (const DesktopException& failure) {
      Fail(entry, PlainFailure(failure));
    }
  }

  // The list's count was wrong: this document is numbered again from its first page,
  // and every one built after it; the servers that hold their stamps are replaced
  // without waiting for them. They go before the documents still waiting to be stamped
  // again, which follow them in the list: a second wrong count while earlier ones are
  // still being stamped again must not send its document to the end of the run.
  void Renumber(std::size_t place, std::int64_t page_count) {
    StampLease& stamp = *built_[place].lease;
    std::swap(job_, stamp.snapshot());
    job_.RewindToDocumentStart();
    Queued renumbered{stamp.document(), RunPlace{stamp.place().order, true}};
    renumbered.document.page_count = static_cast<std::int32_t>(std::min<std::int64_t>(page_count, INT32_MAX));
    TakeBackAfter(place);
    retries_.push_front(std::move(renumbered));
    built_.pop_back();
  }

  // Drops the documents built after `place`, replacing the servers of those in flight,
  // and puts them first among those to be built anew, in list order.
  void TakeBackAfter(std::size_t place) {
    while (built_.size() > place + 1) {
      const StampLease& later = *built_.back().lease;
      retries_.push_front({later.document(), later.place()});
      built_.pop_back();
    }
  }

  // Reads a save's answer and gives its server back, or up; the document is told in
  // its turn.
  void TakeSave(std::size_t place) {
    Built& entry = built_[place];
    StampLease& save = *entry.lease;
    numbrell::ResponseWrapper response;
    try {
      // Its answer is a few bytes, there once the server is ready: reading never waits.
      run_.pool_.receive(response, save.lease(), nullptr);
      save.SetDone(true);
      // Kept before anything else is sent; the window learns of it in list order.
      if (!save.newPath().empty()) run_.KeepRenameDone(save.document().path, save.newPath());
    } catch (const IoException& failure) {
      entry.save_end = SaveEnd::ServerLost;
      entry.detail = failure.what();
    } catch (const DesktopException& failure) {
      entry.save_end = SavedUnderOldName(response) ? SaveEnd::NotRenamed : SaveEnd::Refused;
      entry.detail = PlainFailure(failure);
    }
    save.EndNow();
    entry.stage = Stage::Saved;
  }

  void TellSaved(Built& entry) {
    StampLease& save = *entry.lease;
    const std::wstring path = save.document().path;
    switch (entry.save_end) {
      case SaveEnd::Saved:
        if (!save.newPath().empty()) save.document().Rename(save.newPath());
        save.document().TellStamped(true);
        ReportSaved(save, path, save.newPath(), entry.warnings, L"");
        return;
      case SaveEnd::NotRenamed:
        save.document().TellStamped(true);
        ReportSaved(save, path, L"", entry.warnings,
                    FormatString(StringId::StampedNotRenamed,
                                 {std::wstring_view(save.newPath()), std::string_view(entry.detail)}));
        return;
      case SaveEnd::Refused:
        ReportFailure(save, entry.detail);
        return;
      case SaveEnd::ServerLost:
        ReportPartlySaved(save, "The stamping server stopped while saving it.", entry.detail);
        return;
    }
  }

  void SetProgress(std::uint64_t progress) {
    run_.progress_ = progress;
    run_.reporter_.SetProgress(static_cast<double>(progress));
  }
  // The bar goes past a document once it is told, saved or not.
  void Passed(const StampLease& lease) {
    told_ = progress_after_[lease.place().order];
    ShowWorkDone();
  }
  // The bar also moves with the work done on documents not yet told, so that it does
  // not stand still behind a long one: a step for a document sent, its pages once its
  // stamp is confirmed. It never moves back while the run goes on.
  void ShowWorkDone() {
    std::uint64_t done = told_;
    for (const Built& entry : built_) {
      const auto listed = static_cast<std::uint64_t>(run_.documents_[entry.lease->place().order].page_count);
      if (entry.stage == Stage::Stamping) done += 1;
      if (entry.stage == Stage::Stamped || entry.stage == Stage::Saving || entry.stage == Stage::Saved)
        done += listed + 1;
    }
    if (done > run_.progress_) SetProgress(done);
  }

  // The log line with the numbers and the path the document has now, and its CSV row
  // under the path it had; a line for each of the stamp's `warnings`, and `error` tells
  // what went wrong besides.
  void ReportSaved(StampLease& save, const std::wstring& old_path, const std::wstring& new_path,
                   const std::vector<std::string>& warnings, const std::wstring& error) {
    const DocumentEntry& entry = save.document();
    run_.reporter_.LogString(StringId::BatesRangeAndPath,
                             {std::string_view(save.snapshot().BatesRangeText()), std::wstring_view(entry.path)});
    // Images are stamped in TrueType fonts of their own, which show more.
    const UnshownCharacters& unshown = save.snapshot().unshownCharacters();
    if (!unshown.empty() && AsciiLowered(ExtensionOf(entry.path)) == L".pdf") {
      run_.reporter_.LogString(StringId::PrintedAsQuestionMarks,
                               {std::wstring_view(entry.path), std::string_view(DescribeUnshown(unshown))});
    }
    for (const std::string& warning : warnings)
      run_.reporter_.LogString(StringId::StampedWithWarning,
                               {std::wstring_view(entry.path), std::string_view(warning)});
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
  // The progress of the documents told so far.
  std::uint64_t told_ = 0;
  std::size_t cursor_ = 0;
  std::deque<Queued> retries_;
  // In list order, from the first document not yet told. Leases still held when the run
  // ends are not done: their servers, which may hold unsaved stamps, are replaced.
  std::deque<Built> built_;
};

void RunJob::StampRun() {
  progress_ = 0;
  StampQueue queue(*this);
  if (RunToEnd(queue, kCanceledFirst, kStoppedFirst)) queue.Finish();
}

}  // namespace deskmill
