// The check of documents entering the list: a folder of 1,000 small PDFs searched and
// counted over the five real servers; how soon a cancel ends a check whose server never
// answers; and the Documents page's rows sorted by each column at 10,000 rows.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>
#include <filesystem>
#include <fstream>

#include "deskmill/bench/scratch_servers.h"
#include "deskmill/src/core/documents/document_checker.h"
#include "deskmill/src/core/documents/document_list.h"
#include "deskmill/src/core/pool/pool_leases.h"
#include "deskmill/src/core/progress/progress_reporter.h"
#include "deskmill/src/core/pool/server_pool.h"
#include "deskmill/src/core/app/text.h"
#include "deskmill/tests/idle_server.h"
#include "test_support/pdf_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDocuments = 1000;
constexpr int kRows = 10000;

const fs::path kScratch = fs::temp_directory_path() / ("check-bench-" + std::to_string(::getpid()));
const fs::path kFolder = kScratch / "documents";

// A window that shows nothing: the check's texts and progress are dropped. Its Cancel
// reaches every check registered with it.
class DroppingSink : public deskmill::ProgressSink {
 public:
  void Post(deskmill::ProgressEvent) override {}
  void RegisterCancel(std::shared_ptr<deskmill::ProgressCallback> callback) override {
    cancels.Register(std::move(callback));
  }
  bool AskCanceled() override { return false; }
  void ArmFlushTimer(deskmill::ProgressFlusher) override {}

  deskmill::CancelRegistry cancels;
};

// Small documents of 1 to 3 pages.
void PrepareDocuments() {
  fs::create_directories(kFolder);
  for (int i = 0; i < kDocuments; ++i) {
    const int pages = 1 + i % 3;
    std::ofstream(kFolder / ("document " + std::to_string(i) + ".pdf"), std::ios::binary)
        << pagemill::testing::pdf_with_pages(pages, std::to_string(pages));
  }
}

void CheckAFolderOfSmallPdfs(benchmark::State& state) {
  deskmill::bench::UseScratchServers(kScratch, PAGEMILL_PROGRAM);
  PrepareDocuments();
  deskmill::ServerPool pool;
  // Every server connected before the clock starts.
  std::vector<deskmill::LeaseId> leases;
  for (std::size_t i = 0; i < deskmill::ServerPool::kServerCount; ++i)
    leases.push_back(deskmill::testing::AcquireWaiting(pool, nullptr));
  for (const deskmill::LeaseId lease : leases) pool.release(lease);
  deskmill::PoolLeases pool_leases(pool);
  DroppingSink sink;
  const std::vector<std::wstring> inputs{deskmill::Utf8ToWide(kFolder.string())};
  for (auto _ : state) {
    deskmill::ProgressReporter reporter(sink, true);
    const auto checked = deskmill::CheckDocuments(reporter, pool_leases, inputs, true);
    if (!checked || checked->size() != kDocuments) std::abort();
  }
  state.counters["documents_per_s"] =
      benchmark::Counter(static_cast<double>(kDocuments) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}

// From the user's Cancel to the end of a check that waits for fakemill's "fake:stall",
// which never answers; the stalled server is replaced each time.
void CancelWhileAServerStalls(benchmark::State& state) {
  deskmill::bench::UseScratchServers(kScratch, FAKEMILL_PROGRAM);
  deskmill::ServerPool pool(1);
  pool.release(deskmill::testing::AcquireWaiting(pool, nullptr));
  deskmill::PoolLeases pool_leases(pool);
  for (auto _ : state) {
    DroppingSink sink;
    deskmill::ProgressReporter reporter(sink, true);
    // The replacement of the last stalled server must be ready first.
    pool.release(deskmill::testing::AcquireWaiting(pool, nullptr));
    auto checked = std::async(std::launch::async, [&] {
      return deskmill::CheckDocuments(reporter, pool_leases, {L"fake:stall"}, false);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto asked = std::chrono::steady_clock::now();
    sink.cancels.RequestCancel();
    if (checked.get()) std::abort();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count());
  }
}

deskmill::DocumentList TenThousandRows() {
  deskmill::DocumentList list;
  for (int i = 0; i < kRows; ++i) {
    // Names and folders in mixed letter case and no particular order.
    const int key = (i * 7919) % kRows;
    list.InsertRow(static_cast<std::size_t>(i),
                   {L"/Cases/Matter " + std::to_wstring(key % 97) + L"/Exhibit " + std::to_wstring(key) +
                        (key % 2 == 0 ? L".PDF" : L".pdf"),
                    static_cast<std::uint32_t>(1 + key % 500)});
  }
  return list;
}

// One click on a column header: ascending, then descending at the next iteration.
void SortRowsByColumn(benchmark::State& state) {
  deskmill::DocumentList list = TenThousandRows();
  const auto column = static_cast<deskmill::DocumentColumn>(state.range(0));
  for (auto _ : state) {
    list.SortByColumn(column);
    benchmark::DoNotOptimize(list.RowPath(0));
  }
}

const struct ScratchRemover {
  ~ScratchRemover() { fs::remove_all(kScratch); }
} kScratchRemover;

BENCHMARK(CheckAFolderOfSmallPdfs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CancelWhileAServerStalls)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(SortRowsByColumn)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
