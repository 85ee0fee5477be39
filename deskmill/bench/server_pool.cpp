// Page counts of a small document through the server pool: five servers with one
// worker each, against one server with one worker.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "deskmill/bench/scratch_servers.h"
#include "deskmill/src/core/pool/os_string_text.h"
#include "deskmill/src/core/pool/server_pool.h"
#include "deskmill/tests/idle_server.h"
#include "test_support/pdf_fixture.h"

namespace {

namespace fs = std::filesystem;

// Each timed iteration makes this many round trips in total, split among the servers, so runs over
// one and over five servers do the same work.
constexpr int kRoundTrips = 1000;

// The process id keeps the scratch folder, which holds the servers' sockets and log, apart from
// any other copy of this benchmark running at the same time.
const fs::path kScratch = fs::temp_directory_path() / ("pool-bench-" + std::to_string(::getpid()));
const fs::path kDocument = kScratch / "three pages.pdf";

// The servers count a small document of three pages.
void PrepareEnvironment() {
  deskmill::bench::UseScratchServers(kScratch, PAGEMILL_PROGRAM);
  std::ofstream(kDocument, std::ios::binary) << pagemill::testing::pdf_with_pages(3, "3");
}

// Builds one count request and sends it again on every round trip, on the one lease this thread
// was given; a wrong page count aborts the benchmark.
void CountPages(deskmill::ServerPool& pool, deskmill::LeaseId lease, int round_trips) {
  numbrell::RequestWrapper request;
  request.set_uri("/nbl/countpages");
  *request.mutable_count_pages()->mutable_file_path() = deskmill::OsStringFromUtf8(kDocument.native());
  numbrell::ResponseWrapper response;
  for (int i = 0; i < round_trips; ++i) {
    pool.send(request, lease, true);
    pool.receive(response, lease);
    if (response.count_pages().page_count() != 3) std::abort();
  }
}

void RoundTripsOverServers(benchmark::State& state) {
  // The environment must be set before the pool is built, so that the servers it starts take the
  // scratch folder and the program.
  PrepareEnvironment();
  const auto servers = static_cast<std::size_t>(state.range(0));
  deskmill::ServerPool pool(servers);
  std::vector<deskmill::LeaseId> leases;
  // The leases are taken once, before timing, and held for the whole benchmark: each worker thread
  // below uses its own lease.
  for (std::size_t i = 0; i < servers; ++i) leases.push_back(deskmill::testing::AcquireWaiting(pool, nullptr));
  for (auto _ : state) {
    std::vector<std::thread> workers;
    // Shares out the round trips: over 5 servers each thread makes 1000 / 5 = 200; over 3 the
    // first would make 334 and the others 333.
    for (std::size_t i = 0; i < servers; ++i)
      workers.emplace_back(CountPages, std::ref(pool), leases[i],
                           kRoundTrips / static_cast<int>(servers) + (i < kRoundTrips % servers ? 1 : 0));
    for (std::thread& worker : workers) worker.join();
  }
  // A rate counter, so the total round trips are divided by the elapsed time.
  state.counters["round_trips_per_s"] =
      benchmark::Counter(static_cast<double>(kRoundTrips) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}

// The scratch folder goes when the benchmarks are done.
const struct ScratchRemover {
  ~ScratchRemover() { fs::remove_all(kScratch); }
} kScratchRemover;

// Real time is used because the work runs on worker threads while the benchmark's own thread only
// waits in join.
BENCHMARK(RoundTripsOverServers)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
