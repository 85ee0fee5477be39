#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "deskmill/src/core/runs/document_lease.h"
#include "deskmill/src/core/app/exceptions.h"
#include "deskmill/src/core/pool/os_string_text.h"
#include "deskmill/src/core/pool/plain_failure.h"
#include "deskmill/src/core/pool/request_loop.h"
#include "deskmill/src/core/app/text.h"
#include "deskmill/src/core/runs/answers_at_end.h"
#include "deskmill/src/core/runs/run_job.h"

namespace deskmill {
namespace {

// What the run tells of a document it did not undo because it ended first.
constexpr std::string_view kUndoCanceledFirst = "the run was canceled first.";
constexpr std::string_view kUndoStoppedFirst = "the run stopped first.";

}  // namespace

// The undos in flight, one per server, answered and told oldest first.
class RunJob::UndoQueue final : public RunQueue {
 public:
  explicit UndoQueue(RunJob& run) : run_(run) {}

  // A file still being undone waits for that undo to end, as with one server: two at
  // once would both cut back the same last stamp.
  bool HasRequestToSend() override {
    if (cursor_ >= run_.documents_.size()) return false;
    return !AnyLeaseOn(undos_, run_.documents_[cursor_].path, &InFlight::lease);
  }
  void SendNext(std::uint64_t lease) override {
    const DocumentEntry& document = run_.documents_[cursor_];
    InFlight undo{std::make_unique<DocumentLease>(document, run_.pool_, lease, run_.reporter_), std::nullopt};
    numbrell::RequestWrapper request;
    request.set_uri("/nbl/undo");
    *request.mutable_undo()->mutable_file_path() = OsStringFromWide(document.path);
    try {
      run_.pool_.send(request, lease, true, &run_.reporter_.CancelEvent());
    } catch (const UserCanceledException&) {
      throw;  // not sent: named with the documents the run did not reach
    } catch (const DesktopException& failure) {
      // Not sent even to a replacement: its server is replaced as the lease ends, and
      // the failure is told in its turn.
      undo.failure = PlainFailure(failure);
    }
    ++cursor_;
    ++run_.progress_;
    run_.reporter_.Step();
    undos_.push_back(std::move(undo));
  }
  std::vector<std::uint64_t> AwaitedAnswers() override {
    if (undos_.empty() || undos_.front().failure) return {};
    return {undos_.front().lease->lease()};
  }
  bool TakeSettled() override {
    if (undos_.empty() || !undos_.front().failure) return false;
    const InFlight failed = TakeFront();
    ReportFailure(failed.lease->document().path, *failed.failure);
    return true;
  }
  void TakeAnswer(std::uint64_t) override {
    InFlight answered = TakeFront();
    try {
      Read(*answered.lease, &run_.reporter_.CancelEvent());
    } catch (const UserCanceledException&) {
      undos_.push_front(std::move(answered));
      throw;
    }
  }

  // The run ends before its documents are: the undos in flight are read as far as their
  // answers have come, and the documents not sent are named.
  void EndEarly(std::string_view reason) override {
    AnswersAtEnd answers(run_.pool_);
    while (!undos_.empty()) {
      if (TakeSettled()) continue;
      const InFlight undo = TakeFront();
      if (answers.Arrived(undo.lease->lease()))
        Read(*undo.lease, nullptr);
      else
        run_.reporter_.LogString(StringId::UndoOutcomeUnknown, {std::wstring_view(undo.lease->document().path)});
    }
    for (; cursor_ < run_.documents_.size(); ++cursor_)
      run_.reporter_.LogString(StringId::NotUndoneBecause, {std::wstring_view(run_.documents_[cursor_].path), reason});
  }

 private:
  struct InFlight {
    // Ended without being done when the run ends first, so that its server is replaced
    // (the undo itself may have been carried out already).
    std::unique_ptr<DocumentLease> lease;
    std::optional<std::string> failure;
  };

  InFlight TakeFront() {
    InFlight front = std::move(undos_.front());
    undos_.pop_front();
    return front;
  }

  // Reads the undo's answer and tells it.
  void Read(DocumentLease& undo, const platform::Event* cancel) {
    const std::wstring current = undo.document().path;
    try {
      numbrell::ResponseWrapper response;
      try {
        run_.pool_.receive(response, undo.lease(), cancel);
      } catch (const IoException&) {
        throw;  // the connection broke: the server may be half way through the undo
      } catch (const DesktopException&) {
        undo.SetDone(true);  // an Error answer: the server answered properly
        throw;
      }
      undo.SetDone(true);
      run_.reporter_.LogString(StringId::RemovedBatesNumbers, {std::wstring_view(current)});
      if (response.undo().has_new_file_path()) {
        const std::wstring restored = WideFromOsString(response.undo().new_file_path());
        run_.KeepRenameDone(current, restored);
        undo.document().Rename(restored);
      }
      undo.document().TellStamped(false);
    } catch (const DesktopException& failure) {
      ReportFailure(current, PlainFailure(failure));
    }
  }

  void ReportFailure(const std::wstring& path, std::string_view failure) {
    run_.reporter_.LogString(StringId::ErrorWhileRemoving, {std::wstring_view(path), failure});
  }

  RunJob& run_;
  std::size_t cursor_ = 0;
  std::deque<InFlight> undos_;
};

void RunJob::UndoRun() {
  progress_ = 0;
  UndoQueue queue(*this);
  RunToEnd(queue, kUndoCanceledFirst, kUndoStoppedFirst);
}

}  // namespace deskmill
