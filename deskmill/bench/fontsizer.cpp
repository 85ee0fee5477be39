// Measuring and writing the texts of a run's worth of two-line labels, as the label
// sheet writer does for every label.

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <sstream>
#include <string>
#include <vector>

#include "deskmill/src/core/fonts/fontsizer.h"

namespace {

constexpr int kLabelCount = 3000;
// Labels per sheet of the common 3 x 10 stock; each sheet has a content buffer of its own.
constexpr int kLabelsPerSheet = 30;

void MeasureAndDrawLabels(benchmark::State& state) {
  std::vector<std::string> texts;
  for (int i = 1; i <= kLabelCount; ++i) texts.push_back(fmt::format("ACME-VOL{:03}\r\nAVT {:07}", i / 100, i));
  const deskmill::FontSizer sizer(&deskmill::GetBaseFontMetrics(static_cast<unsigned>(state.range(0))), 10, 12);
  for (auto _ : state) {
    for (int first = 0; first < kLabelCount; first += kLabelsPerSheet) {
      std::ostringstream content;
      for (int label = first; label < first + kLabelsPerSheet; ++label) {
        const std::string& text = texts[static_cast<std::size_t>(label)];
        const deskmill::FontSizer::Size size = sizer.Measure(text);
        sizer.Draw(text, "F1", content, deskmill::kAlignCentre, size.width + 36);
      }
      benchmark::DoNotOptimize(content.tellp());
    }
  }
  state.SetItemsProcessed(state.iterations() * kLabelCount);
}
// Helvetica (many kerning pairs) and Courier (none).
BENCHMARK(MeasureAndDrawLabels)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace
