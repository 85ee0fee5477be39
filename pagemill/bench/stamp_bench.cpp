// Stamping and saving whole documents: every page gets its own Bates number, as in a
// production run, so the page content streams cannot be merged. Logging runs at warn
// and memory is kept as in a production server, so that the figures hold no trace
// texts and each iteration is one more request to the same process. The pages are tiny
// (a grey box each), or text pages whose content the stamp must decode and read.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>

#include "pagemill/src/common/heap.h"
#include "pagemill/src/common/records.h"
#include "pagemill/src/stamp/handler.h"
#include "pagemill/tests/protocol_error.h"
#include "pagemill/tests/stamp_requests.h"
#include "pdfkiln/src/io/file.h"
#include "test_support/text_pages.h"
#include "support/src/log.h"
#include "support/src/random_text.h"
#include "test_support/stamp_fixture.h"

namespace pagemill::server {
namespace {

using namespace testing;

bool synced_to_disk(const std::filesystem::path& path) {
  auto file = pdfkiln::File::open(path, pdfkiln::OpenMode::ReadWrite);
  return file.ok() && file.value()->sync_all().ok();
}

void stamp_and_save_document(benchmark::State& state, const std::string& original) {
  // As the server's process runs.
  common::keep_freed_memory_for_next_requests();
  ::setenv("PAGEMILL_LOG", "warn", 1);
  support::init_logging();
  const int page_count = static_cast<int>(state.range(0));
  const ScratchFolder folder;
  const auto path = folder / "document.pdf";

  RequestSpec spec{.num_begin = "NBL000001", .num_end = fmt::format("NBL{:06}", page_count)};
  for (int page = 1; page <= page_count; ++page) spec.stamps.push_back(stamp_spec(fmt::format("NBL{:06}", page)));
  const numbrell::StampRequest request = stamp_request(path, spec);
  const auto random = [](std::size_t n) { return support::random_lowercase_alnum(n); };

  std::uintmax_t added = 0;
  for (auto _ : state) {
    state.PauseTiming();
    write_file(path, original);
    // A document to stamp has long been on the disk; without this the save's sync
    // would also wait for the whole original to be written.
    if (!synced_to_disk(path)) {
      state.SkipWithError("could not sync the original document");
      break;
    }
    state.ResumeTiming();

    auto stamped = stamp::stamp_pdf(request, path, common::stamp_date_text_now(), random);
    if (!stamped.ok()) {
      state.SkipWithError(protocol_error(stamped).DebugString().c_str());
      break;
    }
    if (auto saved = save(stamped.value()); !saved.ok()) {
      state.SkipWithError(protocol_error(saved).DebugString().c_str());
      break;
    }

    state.PauseTiming();
    added = std::filesystem::file_size(path) - original.size();
    state.ResumeTiming();
  }
  state.counters["pages_per_second"] =
      benchmark::Counter(static_cast<double>(page_count), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["seconds_per_page"] = benchmark::Counter(
      static_cast<double>(page_count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["bytes_added_per_page"] = static_cast<double>(added) / page_count;
}

void stamp_and_save(benchmark::State& state) {
  stamp_and_save_document(state, build_pdf({.pages = letter_pages(static_cast<int>(state.range(0)))}));
}

// Text pages of 4-8 KB decoded content each, Flate and ASCII85 over Flate, some
// sharing a content stream.
void stamp_and_save_text_pages(benchmark::State& state) {
  stamp_and_save_document(state, pdfkiln::test::text_pages_pdf(static_cast<int>(state.range(0))));
}

BENCHMARK(stamp_and_save)->Arg(100)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(stamp_and_save_text_pages)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace pagemill::server
