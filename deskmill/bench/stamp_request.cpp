// Building the stamp requests of a large production: a 2,000-page document with a
// two-line Bates template and page labels, and the snapshot the run copies after it.

#include <benchmark/benchmark.h>

#include "deskmill/src/core/numbering/stamp_job.h"
#include "deskmill/src/core/runs/stamp_request.h"
#include "deskmill/src/core/templates/stamp_location.h"

namespace {

// Both benchmarks use the same job: a two-line template joined by CRLF, page labels and document
// names built from the Bates numbers.
deskmill::StampJob ProductionJob() {
  deskmill::StampJob::Settings settings;
  settings.bates_template = "ACME Corp. Confidential\r\nACME-[bates-number:0000001] ([page-number] of [page-count])";
  settings.location_code = deskmill::kBottomRight;
  settings.alternate = true;
  settings.distance_in_points = 36;
  settings.font_index = 4;
  settings.font_size_in_points = 10;
  settings.page_rename_template = "ACME-[bates-number:0000001]";
  settings.document_rename_template = "[no-bates-number][first-bates:0000001]-[last-bates:0000001] [file-name]";
  return deskmill::StampJob(settings);
}

void BuildLargeStampRequest(benchmark::State& state) {
  const auto pages = static_cast<std::int32_t>(state.range(0));
  deskmill::StampJob job = ProductionJob();
  // After each request and name the job is rewound to the document's start, so every iteration
  // builds the same request instead of numbering on from the last.
  for (auto _ : state) {
    numbrell::RequestWrapper wrapper;
    BuildStampRequest(job, L"/productions/volume 01/Deposition of J. Smith.pdf", pages, wrapper);
    benchmark::DoNotOptimize(job.NewDocumentName(L".pdf"));
    benchmark::DoNotOptimize(wrapper.ByteSizeLong());
    job.RewindToDocumentStart();
  }
  // Counting pages as items turns the rate into pages per second; comparing Arg(1) with Arg(2000)
  // separates the fixed cost of a request from its cost per page.
  state.SetItemsProcessed(state.iterations() * pages);
}
BENCHMARK(BuildLargeStampRequest)->Arg(1)->Arg(2000);

void CopySnapshot(benchmark::State& state) {
  const deskmill::StampJob job = ProductionJob();
  for (auto _ : state) {
    // Copies the job as a run takes its snapshot.
    deskmill::StampJob snapshot = job;
    benchmark::DoNotOptimize(snapshot);
  }
}
BENCHMARK(CopySnapshot);

}  // namespace
