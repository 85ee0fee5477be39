// A stamp run that renames 2,000 documents, against the scripted server: what the
// window's thread spends on each rename it is told of (the row's new name), and what the
// run writes to the disk per run to bring the names back after a kill.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

#include "deskmill/src/core/app/text.h"
#include "deskmill/src/core/pool/pool_leases.h"
#include "deskmill/src/core/runs/run_job.h"
#include "deskmill/src/core/templates/stamp_location.h"
#include "deskmill/tests/server_pool_fixture.h"
#include "deskmill/tests/stand_in_pages.h"

namespace {

namespace fs = std::filesystem;
using namespace deskmill;

constexpr int kDocuments = 2000;

class QuietSink : public ProgressSink {
 public:
  void Post(ProgressEvent) override {}
  void RegisterCancel(std::shared_ptr<ProgressCallback>) override {}
  bool AskCanceled() override { return false; }
  void ArmFlushTimer(ProgressFlusher) override {}
};

// The renames as the window's thread receives them: in order, after the run's threads
// posted them.
class RenameQueue : public RenameSink {
 public:
  void PostRenamed(RenamedDocument renamed) override {
    const std::lock_guard lock(mutex_);
    queue_.push_back(std::move(renamed));
    ready_.notify_one();
  }
  void PostStamped(StampedDocument) override {}
  void Finish() {
    const std::lock_guard lock(mutex_);
    finished_ = true;
    ready_.notify_one();
  }
  // The next rename; none once the run has ended and every rename was taken.
  std::optional<RenamedDocument> Take() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return finished_ || !queue_.empty(); });
    if (queue_.empty()) return std::nullopt;
    RenamedDocument renamed = std::move(queue_.front());
    queue_.pop_front();
    return renamed;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<RenamedDocument> queue_;
  bool finished_ = false;
};

// What this thread has written so far: write calls and bytes.
struct ThreadWrites {
  std::uint64_t calls = 0;
  std::uint64_t bytes = 0;
};
ThreadWrites WrittenByThisThread() {
  std::ifstream io("/proc/thread-self/io");
  ThreadWrites writes;
  std::string name;
  std::uint64_t value = 0;
  while (io >> name >> value) {
    if (name == "syscw:") writes.calls = value;
    if (name == "wchar:") writes.bytes = value;
  }
  return writes;
}

// The lines of the journal after its first, the header.
std::uint64_t RecordsIn(const fs::path& journal) {
  std::ifstream in(journal);
  const auto lines = static_cast<std::uint64_t>(std::count(std::istreambuf_iterator<char>(in), {}, '\n'));
  return lines > 0 ? lines - 1 : 0;
}

void RenamingRun(benchmark::State& state) {
  testing::PoolWorld world(FAKEMILL_PROGRAM);
  ServerPool pool;
  for (const LeaseId lease : testing::LeaseAll(pool, ServerPool::kServerCount)) pool.release(lease);
  PoolLeases leases(pool);
  const fs::path settings = world.root() / "config" / "Numbrell4.settings";
  const fs::path journal = settings.string() + ".renames";
  fs::create_directories(settings.parent_path());

  double window_seconds = 0;
  double longest_rename = 0;
  std::uint64_t renames = 0;
  ThreadWrites written;
  for (auto _ : state) {
    state.PauseTiming();
    testing::StandInPages pages;
    CRWRegistry registry(world.root() / "1.0.reg");
    testing::NoDialogs dialogs;
    testing::NoView view;
    DocumentListFiles files(pages.States(), {registry, dialogs, view, settings});
    files.RestoreStartupState();
    RenameQueue queue;
    std::vector<DocumentEntry> documents;
    for (int row = 0; row < kDocuments; ++row) {
      // Paths as long as a real case's, so that the list costs what a real one does.
      const std::string path = "/home/paralegal/Cases/Smith v. Jones/Production 2026-03/Exhibit " +
                               std::to_string(100000 + row).substr(1) + ".pdf";
      pages.documents.rows.push_back(path);
      documents.push_back({&queue, row, Utf8ToWide(path), 1});
    }
    StampJob::Settings stamp;
    stamp.bates_template = "[bates-number:000001]";
    stamp.location_code = kBottomCenter;
    stamp.font_index = 4;
    stamp.font_size_in_points = 12;
    stamp.document_rename_template = "SMITH[first-bates:000001]";
    StampJob job(stamp);
    job.SetRunTotals(kDocuments, kDocuments);
    state.ResumeTiming();

    const ThreadWrites before = WrittenByThisThread();
    const auto run_start = std::chrono::steady_clock::now();
    // As the Run page does when a run starts.
    if (files.BeginKeepingRenames()) std::abort();
    QuietSink sink;
    const std::uintmax_t journal_begun = fs::file_size(journal);
    std::thread run([&] {
      RunJob renaming(std::move(job), std::move(documents), sink, leases);
      renaming.SetRenameKeeper(&files.renameKeeper(), false);
      renaming.ThreadMain();
      queue.Finish();
    });
    // The window's thread: each rename as the Documents page handles it.
    int run_renames = 0;
    double handling = std::chrono::duration<double>(std::chrono::steady_clock::now() - run_start).count();
    while (const std::optional<RenamedDocument> renamed = queue.Take()) {
      const auto start = std::chrono::steady_clock::now();
      pages.documents.rows[static_cast<std::size_t>(renamed->row)] = WideToUtf8(renamed->new_path);
      files.NoteRowRenamed();
      const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      handling += spent;
      longest_rename = std::max(longest_rename, spent);
      ++run_renames;
    }
    run.join();
    const ThreadWrites after = WrittenByThisThread();
    window_seconds += handling;
    renames += static_cast<std::uint64_t>(run_renames);
    // The run's thread writes each record of the journal in one call, besides its requests.
    written.calls += after.calls - before.calls + RecordsIn(journal);
    written.bytes += after.bytes - before.bytes + (fs::file_size(journal) - journal_begun);
    state.PauseTiming();
    if (run_renames != kDocuments ||
        std::count_if(pages.documents.rows.begin(), pages.documents.rows.end(),
                      [](const std::string& row) { return row.find("/SMITH") != std::string::npos; }) != kDocuments)
      std::abort();
    // The next run starts over the list as the exit leaves it.
    files.SaveSettings();
    state.ResumeTiming();
  }
  const auto runs = static_cast<double>(state.iterations());
  state.counters["window_us_per_rename"] = 1e6 * window_seconds / static_cast<double>(renames);
  state.counters["longest_rename_ms"] = 1e3 * longest_rename;
  state.counters["writes_per_run"] = static_cast<double>(written.calls) / runs;
  state.counters["MB_written_per_run"] = static_cast<double>(written.bytes) / runs / 1e6;
}

BENCHMARK(RenamingRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
