// A stamp run of five documents of 1,000 pages each: over five servers, and one after
// another over a single server.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "deskmill/bench/scratch_servers.h"
#include "deskmill/src/core/pool/pool_leases.h"
#include "deskmill/src/core/runs/run_job.h"
#include "deskmill/src/core/templates/stamp_location.h"
#include "deskmill/src/core/app/text.h"
#include "test_support/pdf_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDocuments = 5;
constexpr int kPages = 1000;

const fs::path kScratch = fs::temp_directory_path() / ("run-bench-" + std::to_string(::getpid()));

class QuietSink : public deskmill::ProgressSink {
 public:
  void Post(deskmill::ProgressEvent event) override {
    if (const auto* csv = std::get_if<deskmill::CsvTextEvent>(&event)) csv_ += csv->text;
  }
  void RegisterCancel(std::shared_ptr<deskmill::ProgressCallback>) override {}
  bool AskCanceled() override { return false; }
  void ArmFlushTimer(deskmill::ProgressFlusher) override {}
  const std::string& csv() const { return csv_; }

 private:
  std::string csv_;
};


std::vector<deskmill::DocumentEntry> FreshDocuments() {
  static const std::string unstamped = pagemill::testing::pdf_with_pages(kPages, std::to_string(kPages));
  std::vector<deskmill::DocumentEntry> entries;
  for (int i = 0; i < kDocuments; ++i) {
    const fs::path path = kScratch / ("document " + std::to_string(i) + ".pdf");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << unstamped;
    deskmill::bench::SyncToDisk(path);
    entries.push_back({nullptr, i, deskmill::Utf8ToWide(path.string()), kPages});
  }
  return entries;
}

deskmill::StampJob NumberedJob(const deskmill::StampJob::Settings& settings) {
  deskmill::StampJob job(settings);
  job.SetRunTotals(kDocuments, kDocuments * kPages);
  return job;
}

void StampAndCheck(deskmill::StampJob job, std::vector<deskmill::DocumentEntry> documents,
                   deskmill::ServerLeases& leases) {
  QuietSink sink;
  deskmill::RunJob(std::move(job), std::move(documents), sink, leases).ThreadMain();
  // Every document saved: a header and one line each, none of them an error line.
  const std::string& csv = sink.csv();
  if (std::count(csv.begin(), csv.end(), '\n') != kDocuments + 1 || csv.find("\n,,") != std::string::npos) std::abort();
}

void StampRunOverServers(benchmark::State& state) {
  deskmill::bench::UseScratchServers(kScratch, PAGEMILL_PROGRAM);
  const auto servers = static_cast<std::size_t>(state.range(0));
  deskmill::ServerPool pool(servers);
  deskmill::bench::AwaitIdleServers(pool, servers);
  deskmill::PoolLeases leases(pool);
  deskmill::StampJob::Settings settings;
  settings.bates_template = "ABC[bates-number:000001]";
  settings.location_code = deskmill::kBottomRight;
  settings.font_index = 4;
  settings.font_size_in_points = 10;
  // A fresh server's first request also faults in the heap that it keeps for the next
  // ones, and five fresh servers doing so at once take half again as long as a later
  // run: like the servers' start, that is paid once in the program's life, so it is paid
  // here, before the runs that are timed.
  StampAndCheck(NumberedJob(settings), FreshDocuments(), leases);
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<deskmill::DocumentEntry> documents = FreshDocuments();
    deskmill::StampJob job = NumberedJob(settings);
    state.ResumeTiming();
    StampAndCheck(std::move(job), std::move(documents), leases);
  }
  state.counters["pages_per_s"] =
      benchmark::Counter(static_cast<double>(kDocuments * kPages) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}

const struct ScratchRemover {
  ~ScratchRemover() { fs::remove_all(kScratch); }
} kScratchRemover;

BENCHMARK(StampRunOverServers)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
