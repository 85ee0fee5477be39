/*
 * Removes the stamps from each listed document by sending undo requests through a pool of server
 * leases and reading the replies in the order they were sent. On each pass the loop does one of
 * three things. It sends the next document when a lease is taken and no reply for that path is
 * outstanding. Otherwise it takes the oldest outstanding reply, logs it and renames the document
 * when the reply names a new path. With nothing to send or receive, it sleeps 10 ms. Failures are
 * logged against the document last handled, and the loop runs until every document is sent and no
 * lease is outstanding.
 */
#include <chrono>
#include <deque>
#include <exception>
#include <memory>
#include <thread>

#include "deskmill/src/core/document_lease.h"
#include "deskmill/src/core/exceptions.h"
#include "deskmill/src/core/os_string_text.h"
#include "deskmill/src/core/text.h"
#include "deskmill/src/core/run_job.h"

namespace deskmill {

void RunJob::UndoRun() {
  progress_ = 0;
  std::deque<std::unique_ptr<DocumentLease>> undos;
  std::size_t cursor = 0;
  std::wstring current;
  bool idle = false;
  do {
    // Declared before the try so the IoException handler can mark an interrupted undo as not done.
    std::unique_ptr<DocumentLease> answered;
    try {
      if (idle) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        idle = false;
      }
      CheckCanceled();
      // A file still being undone waits for that undo to end, as with one server: two at
      // once would both cut back the same last stamp.
      const bool waits = cursor < documents_.size() && AnyLeaseOn(undos, documents_[cursor].path);
      // Zero stands for no lease, and the loop then reads a reply or idles instead.
      const std::uint64_t lease = cursor < documents_.size() && !waits ? pool_.acquire() : 0;
      if (lease != 0) {
        const DocumentEntry& document = documents_[cursor++];
        current = document.path;
        ++progress_;
        reporter_.Step();
        undos.push_back(std::make_unique<DocumentLease>(document, pool_, lease, reporter_));
        numbrell::RequestWrapper request;
        request.set_uri("/nbl/undo");
        *request.mutable_undo()->mutable_file_path() = OsStringFromUtf8(WideToUtf8(document.path));
        pool_.send(request, lease, true, nullptr);
      } else if (undos.empty()) {
        idle = true;
      } else {
        // Replies are read oldest first, and the lease leaves the queue before receiving, so a
        // failed receive is not retried.
        answered = std::move(undos.front());
        undos.pop_front();
        current = answered->document().path;
        answered->SetDone(true);
        numbrell::ResponseWrapper response;
        pool_.receive(response, answered->lease(), nullptr);
        reporter_.LogString(StringId::RemovedBatesNumbers, {std::wstring_view(current)});
        if (response.undo().has_new_file_path())
          answered->document().Rename(WideFromOsString(response.undo().new_file_path()));
      }
    } catch (const IoException& failure) {
      // The connection broke: the server may be half way through a request.
      if (answered) answered->SetDone(false);
      reporter_.LogString(StringId::ErrorWhileRemoving, {std::wstring_view(current), std::string_view(failure.what())});
    } catch (const std::exception& failure) {
      reporter_.LogString(StringId::ErrorWhileRemoving, {std::wstring_view(current), std::string_view(failure.what())});
    }
  } while (!undos.empty() || cursor < documents_.size());
}

}  // namespace deskmill
