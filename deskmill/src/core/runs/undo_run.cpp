#include <deque>
#include <exception>
#include <memory>

#include "deskmill/src/core/runs/document_lease.h"
#include "deskmill/src/core/app/exceptions.h"
#include "deskmill/src/core/pool/os_string_text.h"
#include "deskmill/src/core/pool/request_loop.h"
#include "deskmill/src/core/app/text.h"
#include "deskmill/src/core/runs/run_job.h"

namespace deskmill {

// The undos in flight, one per server, answered oldest first.
class RunJob::UndoQueue final : public RequestQueue {
 public:
  explicit UndoQueue(RunJob& run) : run_(run) {}

  // A file still being undone waits for that undo to end, as with one server: two at
  // once would both cut back the same last stamp.
  bool HasRequestToSend() override {
    return cursor_ < run_.documents_.size() && !AnyLeaseOn(undos_, run_.documents_[cursor_].path);
  }
  void SendNext(std::uint64_t lease) override {
    const DocumentEntry& document = run_.documents_[cursor_++];
    ++run_.progress_;
    run_.reporter_.Step();
    auto undo = std::make_unique<DocumentLease>(document, run_.pool_, lease, run_.reporter_);
    numbrell::RequestWrapper request;
    request.set_uri("/nbl/undo");
    *request.mutable_undo()->mutable_file_path() = OsStringFromUtf8(WideToUtf8(document.path));
    try {
      run_.pool_.send(request, lease, true, &run_.reporter_.CancelEvent());
    } catch (const std::exception& failure) {
      // Not sent even to a replacement: its server is replaced as the lease ends.
      ReportFailure(document.path, failure);
      return;
    }
    undos_.push_back(std::move(undo));
  }
  std::vector<std::uint64_t> AwaitedAnswers() override {
    if (undos_.empty()) return {};
    return {undos_.front()->lease()};
  }
  void TakeAnswer(std::uint64_t) override {
    const std::unique_ptr<DocumentLease> answered = std::move(undos_.front());
    undos_.pop_front();
    const std::wstring current = answered->document().path;
    try {
      numbrell::ResponseWrapper response;
      try {
        run_.pool_.receive(response, answered->lease(), &run_.reporter_.CancelEvent());
      } catch (const IoException&) {
        throw;  // the connection broke: the server may be half way through the undo
      } catch (const std::exception&) {
        answered->SetDone(true);  // an Error answer: the server answered properly
        throw;
      }
      answered->SetDone(true);
      run_.reporter_.LogString(StringId::RemovedBatesNumbers, {std::wstring_view(current)});
      if (response.undo().has_new_file_path())
        answered->document().Rename(WideFromOsString(response.undo().new_file_path()));
    } catch (const std::exception& failure) {
      ReportFailure(current, failure);
    }
  }

 private:
  void ReportFailure(const std::wstring& path, const std::exception& failure) {
    run_.reporter_.LogString(StringId::ErrorWhileRemoving, {std::wstring_view(path), std::string_view(failure.what())});
  }

  RunJob& run_;
  std::size_t cursor_ = 0;
  // Ended without being done when the run is cancelled, so that their servers are
  // replaced (the undo itself may have been carried out already).
  std::deque<std::unique_ptr<DocumentLease>> undos_;
};

void RunJob::UndoRun() {
  progress_ = 0;
  UndoQueue queue(*this);
  RunRequestLoop(pool_, reporter_.CancelEvent(), queue);
}

}  // namespace deskmill
