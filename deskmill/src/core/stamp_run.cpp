#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "deskmill/src/core/document_lease.h"
#include "deskmill/src/core/exceptions.h"
#include "deskmill/src/core/file_names.h"
#include "deskmill/src/core/os_string_text.h"
#include "deskmill/src/core/text.h"
#include "deskmill/src/core/run_job.h"
#include "deskmill/src/core/winansi_text.h"

namespace deskmill {
namespace {

// The file name's text from its last "." on; a "." in a folder's name does not count.
std::wstring ExtensionOf(std::wstring_view path) {
  const std::size_t slash = path.rfind(L'/');
  const std::wstring_view name = slash == std::wstring_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind(L'.');
  return dot == std::wstring_view::npos ? std::wstring() : std::wstring(name.substr(dot));
}

}  // namespace

void RunJob::StampRun() {
  StampJob& job = *job_;
  std::deque<DocumentEntry> retries;
  std::deque<std::unique_ptr<StampLease>> stamps;
  std::deque<std::unique_ptr<StampLease>> saves;
  std::size_t cursor = 0;
  std::wstring current;
  bool idle = false;
  bool go_on = true;
  progress_ = 0;

  // Whether a document waits to be stamped; an entry without a path is passed over.
  const auto documents_left = [&] {
    while (cursor < documents_.size() && documents_[cursor].path.empty()) ++cursor;
    return !retries.empty() || cursor < documents_.size();
  };
  const auto next_document = [&]() -> std::optional<DocumentEntry> {
    if (!documents_left()) return std::nullopt;
    if (retries.empty()) return documents_[cursor++];
    DocumentEntry document = std::move(retries.front());
    retries.pop_front();
    return document;
  };

  // A file that a server is still stamping or saving waits for it, as it would with one
  // server: the same file named twice in the list, stamped by two servers at once, got
  // two updates each written over the original, and one of them was lost.
  const auto next_waits = [&] {
    if (!documents_left()) return false;
    const std::wstring& next = retries.empty() ? documents_[cursor].path : retries.front().path;
    return AnyLeaseOn(stamps, next) || AnyLeaseOn(saves, next);
  };

  // The oldest request in flight is answered first; taking it means the run goes on.
  const auto take_oldest = [&](std::deque<std::unique_ptr<StampLease>>& queue) {
    std::unique_ptr<StampLease> oldest = std::move(queue.front());
    queue.pop_front();
    current = oldest->document().path;
    go_on = true;
    idle = false;
    return oldest;
  };

  // A save runs on its server while later stamp answers are taken and their saves sent,
  // so that the servers save in parallel too. Of two answers ready at once the save is
  // finished first; a cancel waits for every save in flight.
  const auto save_is_next = [&](bool canceled) {
    if (saves.empty()) return false;
    if (canceled || stamps.empty() || saves.front()->failure()) return true;
    const std::array<std::uint64_t, 2> oldest = {saves.front()->lease(), stamps.front()->lease()};
    return pool_.awaitAnswer(oldest) == oldest[0];
  };
  const auto report_failure = [&](std::string_view failure) {
    reporter_.LogString(StringId::ErrorWhileStamping, {std::wstring_view(current), failure});
    WriteCsvLine("", "", current, L"", failure);
  };

  do {
    const bool canceled = reporter_.IsCanceled();
    if (idle) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::uint64_t lease = 0;  // a lease not yet handed to a StampLease
    std::unique_ptr<StampLease> handled;
    bool stamp_answer = false;  // `handled` is a stamp whose answer is being taken
    try {
      const bool waits = next_waits();
      lease = canceled || waits ? 0 : pool_.acquire();
      const std::optional<DocumentEntry> document = lease != 0 ? next_document() : std::nullopt;
      // Without a server the run waits for one while documents are left; with nothing
      // left and nothing in flight it ends even when the pool has no server to lend. A
      // waiting file takes the answers in flight first, its own among them.
      go_on = document.has_value() || (lease == 0 && documents_left());
      idle = lease == 0 && !waits;

      if (document) {
        current = document->path;
        numbrell::RequestWrapper request;
        job.BuildStampRequest(document->path, document->page_count, request);
        const std::wstring new_name = job.NewDocumentName(ExtensionOf(document->path));
        std::wstring new_path = new_name.empty() ? std::wstring() : JoinPath(DirectoryOf(document->path), new_name);
        handled = std::make_unique<StampLease>(*document, pool_, std::exchange(lease, 0), reporter_, job,
                                               std::move(new_path));
        pool_.send(request, handled->lease(), true, nullptr);
        job.counters().AdvanceDocument();
        stamps.push_back(std::move(handled));
        continue;
      }

      pool_.release(std::exchange(lease, 0));
      if (save_is_next(canceled)) {
        handled = take_oldest(saves);
        if (const std::optional<std::string>& failure = handled->failure()) {
          report_failure(*failure);
          handled.reset();
          continue;
        }
        DocumentEntry& entry = handled->document();
        numbrell::ResponseWrapper response;
        pool_.receive(response, handled->lease(), nullptr);
        if (!handled->newPath().empty()) entry.Rename(handled->newPath());
        reporter_.LogString(StringId::BatesRangeAndPath,
                            {std::string_view(handled->snapshot().BatesRangeText()), std::wstring_view(entry.path)});
        // Images are stamped in TrueType fonts of their own, which show more.
        const UnshownCharacters& unshown = handled->snapshot().unshownCharacters();
        if (!unshown.empty() && AsciiLowered(ExtensionOf(entry.path)) == L".pdf") {
          reporter_.LogString(StringId::PrintedAsQuestionMarks,
                              {std::wstring_view(entry.path), std::string_view(DescribeUnshown(unshown))});
        }
        progress_ += static_cast<std::uint64_t>(entry.page_count) + 2;
        reporter_.SetProgress(static_cast<double>(progress_));
        const BatesNumberRange range = handled->snapshot().GetBatesNumberRange();
        WriteCsvLine(range.first, range.last, current, handled->newPath(), "");
        handled->SetDone(true);
        handled.reset();
      } else if (canceled || stamps.empty()) {
        CheckCanceled();
      } else {
        handled = take_oldest(stamps);
        stamp_answer = true;
        DocumentEntry& entry = handled->document();
        numbrell::ResponseWrapper response;
        pool_.receive(response, handled->lease(), nullptr);
        const std::int64_t page_count = response.stamp().page_count();
        if (page_count == entry.page_count) {
          numbrell::RequestWrapper save;
          save.set_uri("/nbl/save");
          if (!handled->newPath().empty()) *save.mutable_save()->mutable_file_path() = OsStringFromUtf8(WideToUtf8(handled->newPath()));
          pool_.send(save, handled->lease(), false, nullptr);
          saves.push_back(std::move(handled));
        } else {
          // The list's count was wrong: number this document again from its first
          // page, and every later one in flight after it, on fresh servers.
          std::swap(job, handled->snapshot());
          job.RewindToDocumentStart();
          entry.page_count = static_cast<std::int32_t>(std::min<std::int64_t>(page_count, INT32_MAX));
          retries.push_back(entry);
          while (!stamps.empty() && !reporter_.IsCanceled()) {
            const std::unique_ptr<StampLease> later = std::move(stamps.front());
            stamps.pop_front();
            retries.push_back(later->document());
            try {
              numbrell::ResponseWrapper ignored;
              pool_.receive(ignored, later->lease(), nullptr);
            } catch (const std::exception&) {
            }
          }
          handled.reset();
        }
      }
    } catch (const std::exception& failure) {
      pool_.release(lease);
      if (!reporter_.IsCanceled()) {
        if (stamp_answer && !saves.empty()) {
          // The documents before it are still being saved; their lines come first.
          handled->SetFailure(failure.what());
          saves.push_back(std::move(handled));
        } else {
          report_failure(failure.what());
        }
      }
      handled.reset();
      go_on = true;  // the failed document is dropped; the others go on
    }
  } while (go_on);
}

}  // namespace deskmill
