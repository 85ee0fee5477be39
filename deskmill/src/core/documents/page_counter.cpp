#include "deskmill/src/core/documents/page_counter.h"

#include <deque>
#include <exception>
#include <memory>
#include <vector>

#include "deskmill/src/core/documents/document_failure.h"
#include "deskmill/src/core/documents/file_names.h"
#include "deskmill/src/core/documents/page_count_limit.h"
#include "deskmill/src/core/app/exceptions.h"
#include "deskmill/src/core/pool/guid_text.h"
#include "deskmill/src/core/pool/lease_end.h"
#include "deskmill/src/core/pool/os_string_text.h"
#include "deskmill/src/core/pool/plain_failure.h"
#include "deskmill/src/core/progress/progress_reporter.h"
#include "deskmill/src/core/pool/request_loop.h"
#include "deskmill/src/core/pool/server_leases.h"
#include "deskmill/src/core/app/text.h"

namespace deskmill {
namespace {

// One request in flight. Its server goes back to the pool only after a good answer.
class PendingCount {
 public:
  PendingCount(ServerLeases& leases, ProgressReporter& reporter, const std::wstring& path, std::uint64_t lease)
      : leases_(leases), reporter_(reporter), path_(path), lease_(lease) {}
  ~PendingCount() { EndLease(leases_, lease_, answered_, reporter_); }
  PendingCount(const PendingCount&) = delete;
  PendingCount& operator=(const PendingCount&) = delete;

  const std::wstring& path() const { return path_; }
  std::uint64_t lease() const { return lease_; }
  bool sendFailed() const { return send_failure_ != nullptr; }

  void Send(const platform::Event& cancel) {
    if (path_.empty() || HoldsControlCharacter(path_)) {
      // The server was never asked: it goes back to the pool as it came.
      answered_ = true;
      send_failure_ = path_.empty() ? std::make_exception_ptr(UnreadableDocumentException("The row names no file."))
                                    : std::make_exception_ptr(ControlCharacterNameException());
      return;
    }
    numbrell::RequestWrapper request;
    request.set_id(NewGuidText());
    request.set_uri("/nbl/countpages");
    *request.mutable_count_pages()->mutable_file_path() = OsStringFromWide(path_);
    try {
      leases_.send(request, lease_, true, &cancel);
    } catch (...) {
      // Kept for its turn in the queue, so that the counts stay in input order.
      send_failure_ = std::current_exception();
    }
  }
  // Wakes when `cancel` is set, also while the server does not answer.
  CheckedDocument Receive(const platform::Event& cancel) {
    if (send_failure_) std::rethrow_exception(send_failure_);
    numbrell::ResponseWrapper response;
    leases_.receive(response, lease_, &cancel);
    answered_ = true;
    const std::uint32_t count = response.has_count_pages() ? response.count_pages().page_count() : 0;
    RefuseImpossibleCount(path_, count);
    return {path_, count, response.count_pages().stamped()};
  }

 private:
  ServerLeases& leases_;
  ProgressReporter& reporter_;
  const std::wstring path_;
  const std::uint64_t lease_;
  bool answered_ = false;
  std::exception_ptr send_failure_;
};

// The documents' count requests in input order, oldest answer first.
class CountQueue final : public RequestQueue {
 public:
  CountQueue(ProgressReporter& reporter, ServerLeases& leases, const std::vector<std::wstring>& paths)
      : reporter_(reporter), leases_(leases), next_(paths.begin()), end_(paths.end()) {}

  bool HasRequestToSend() override { return next_ != end_; }
  void SendNext(std::uint64_t lease) override {
    pending_.push_back(std::make_unique<PendingCount>(leases_, reporter_, *next_, lease));
    reporter_.LogString(StringId::Checking, {std::wstring_view(ShownPath(*next_))});
    reporter_.Step();
    ++next_;
    pending_.back()->Send(reporter_.CancelEvent());
  }
  std::vector<std::uint64_t> AwaitedAnswers() override {
    if (pending_.empty()) return {};
    return {pending_.front()->lease()};
  }
  void TakeAnswer(std::uint64_t) override { TakeOldest(); }
  bool TakeSettled() override {
    if (pending_.empty() || !pending_.front()->sendFailed()) return false;
    TakeOldest();
    return true;
  }

  std::vector<CheckedDocument> counted;
  // Not asked about one by one: all of them are asked about once the others are counted.
  std::vector<std::wstring> missing;

 private:
  // A cancel, also at the question after a failure, leaves by UserCanceledException; the
  // unanswered server is replaced as its record goes.
  void TakeOldest() {
    const std::unique_ptr<PendingCount> oldest = std::move(pending_.front());
    pending_.pop_front();
    try {
      counted.push_back(oldest->Receive(reporter_.CancelEvent()));
    } catch (const DesktopException&) {
      counted.push_back({oldest->path(), 0});
      if (!AskAfterFailure(reporter_, oldest->path(), &missing)) throw UserCanceledException();
    }
  }

  ProgressReporter& reporter_;
  ServerLeases& leases_;
  std::vector<std::wstring>::const_iterator next_;
  const std::vector<std::wstring>::const_iterator end_;
  std::deque<std::unique_ptr<PendingCount>> pending_;
};

}  // namespace

std::optional<std::vector<CheckedDocument>> CountDocumentPages(ProgressReporter& reporter, ServerLeases& leases,
                                                               const std::vector<std::wstring>& paths) {
  reporter.SetRange(0, static_cast<double>(paths.size()));
  CountQueue queue(reporter, leases, paths);
  try {
    RunRequestLoop(leases, reporter, queue);
  } catch (const UserCanceledException&) {
    return std::nullopt;
  } catch (const IoException& no_server) {
    // No server is left to count the rest.
    reporter.Ask(StringId::ErrorText, {std::string_view(PlainFailure(no_server))});
    return std::nullopt;
  }
  if (!queue.missing.empty() && !AskAboutMissing(reporter, queue.missing)) return std::nullopt;
  return std::move(queue.counted);
}

}  // namespace deskmill
