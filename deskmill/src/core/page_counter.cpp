#include "deskmill/src/core/page_counter.h"

#include <chrono>
#include <deque>
#include <exception>
#include <memory>
#include <thread>

#include "deskmill/src/core/document_failure.h"
#include "deskmill/src/core/exceptions.h"
#include "deskmill/src/core/guid_text.h"
#include "deskmill/src/core/os_string_text.h"
#include "deskmill/src/core/progress_reporter.h"
#include "deskmill/src/core/server_leases.h"
#include "deskmill/src/core/text.h"

namespace deskmill {
namespace {

constexpr std::chrono::milliseconds kBusyPoll{10};

// One request in flight. Its server goes back to the pool only after a good answer;
// otherwise it may still be writing an answer nobody reads, so it is replaced.
class PendingCount {
 public:
  PendingCount(ServerLeases& leases, const std::wstring& path, std::uint64_t lease)
      : leases_(leases), path_(path), lease_(lease) {}
  ~PendingCount() {
    try {
      if (answered_)
        leases_.release(lease_);
      else
        leases_.restart(lease_);
    } catch (const std::exception&) {
      // A replacement that cannot start leaves the pool smaller; the next acquire shows it.
    }
  }
  PendingCount(const PendingCount&) = delete;
  PendingCount& operator=(const PendingCount&) = delete;

  const std::wstring& path() const { return path_; }

  void Send(const platform::Event& cancel) {
    numbrell::RequestWrapper request;
    request.set_id(NewGuidText());
    request.set_uri("/nbl/countpages");
    *request.mutable_count_pages()->mutable_file_path() = OsStringFromUtf8(WideToUtf8(path_));
    try {
      leases_.send(request, lease_, true, &cancel);
    } catch (...) {
      // Kept for its turn in the queue, so that the counts stay in input order.
      send_failure_ = std::current_exception();
    }
  }
  // Wakes when `cancel` is set, also while the server does not answer.
  std::uint32_t Receive(const platform::Event& cancel) {
    if (send_failure_) std::rethrow_exception(send_failure_);
    numbrell::ResponseWrapper response;
    leases_.receive(response, lease_, &cancel);
    answered_ = true;
    return response.has_count_pages() ? response.count_pages().page_count() : 0;
  }

 private:
  ServerLeases& leases_;
  const std::wstring path_;
  const std::uint64_t lease_;
  bool answered_ = false;
  std::exception_ptr send_failure_;
};

}  // namespace

std::optional<std::vector<std::uint32_t>> CountDocumentPages(ProgressReporter& reporter, ServerLeases& leases,
                                                             const std::vector<std::wstring>& paths) {
  reporter.SetRange(0, static_cast<double>(paths.size()));
  std::vector<std::uint32_t> counts;
  std::deque<std::unique_ptr<PendingCount>> pending;
  auto next = paths.begin();
  while (next != paths.end() || !pending.empty()) {
    if (reporter.IsCanceled()) return std::nullopt;
    const std::uint64_t lease = next != paths.end() ? leases.acquire() : 0;
    if (lease != 0) {
      pending.push_back(std::make_unique<PendingCount>(leases, *next, lease));
      reporter.LogString(StringId::Checking, {std::wstring_view(*next)});
      reporter.Step();
      ++next;
      pending.back()->Send(reporter.CancelEvent());
    } else if (!pending.empty()) {
      const std::unique_ptr<PendingCount> oldest = std::move(pending.front());
      pending.pop_front();
      try {
        counts.push_back(oldest->Receive(reporter.CancelEvent()));
      } catch (const UserCanceledException&) {
        // The unanswered server is replaced as its record goes.
        return std::nullopt;
      } catch (...) {
        counts.push_back(0);
        if (!AskAfterFailure(reporter, oldest->path())) return std::nullopt;
      }
    } else {
      std::this_thread::sleep_for(kBusyPoll);
    }
  }
  return counts;
}

}  // namespace deskmill
