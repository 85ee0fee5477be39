// The Rename page's document options for a Bates template pasted as one long line:
// a Bates number, then a run of codes and a run of literal text of the given length.

#include <benchmark/benchmark.h>

#include <string>

#include "deskmill/src/core/templates/stamp_template.h"

namespace {

void DocumentOptionsOfOneLongLine(benchmark::State& state) {
  const auto length = static_cast<std::size_t>(state.range(0));
  std::string text = "[bates-number] ";
  while (text.size() < length / 2) text += "[page-count]";
  text += std::string(length - text.size(), 'x');
  deskmill::TemplateCounters counters;
  deskmill::StampTemplate parsed;
  parsed.Parse(text, counters);
  for (auto _ : state) benchmark::DoNotOptimize(parsed.DocumentRenameOptions(counters));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(length));
}
BENCHMARK(DocumentOptionsOfOneLongLine)->Arg(20'000)->Arg(200'000);

}  // namespace
