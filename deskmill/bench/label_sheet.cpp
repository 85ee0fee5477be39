// Writing a run's worth of two-line labels as a label sheet file: 3,000 labels on the
// 3 x 10 stock, 100 sheets, from construction to the saved file. And Quick Labels of
// 100,000 and 10,000,000 labels, with the heap's peak growth while the sheet is written:
// finished pages go to the file, so it must not grow with the count.

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "deskmill/src/core/labels/label_layout.h"
#include "deskmill/src/core/labels/label_sheet_writer.h"
#include "deskmill/src/core/templates/stamp_location.h"

namespace {

constexpr std::uint32_t kLabelCount = 3000;
constexpr std::size_t kThirtyLabelStock = 1;

// A fresh folder for the sheet, removed when the benchmark ends.
struct SheetFolder {
  SheetFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "label-bench-XXXXXX").string();
    folder = ::mkdtemp(pattern.data());
    path = folder / "labels.pdf";
  }
  ~SheetFolder() { std::filesystem::remove_all(folder); }
  SheetFolder(const SheetFolder&) = delete;
  SheetFolder& operator=(const SheetFolder&) = delete;

  std::filesystem::path folder;
  // Made once the folder is: a member initialiser would see the folder still empty and
  // put the sheet in the working folder.
  std::filesystem::path path;
};

deskmill::StampJob::Settings LabelSettings(std::string bates_template) {
  deskmill::StampJob::Settings settings;
  settings.bates_template = std::move(bates_template);
  settings.location_code = deskmill::kBottomCenter;
  settings.distance_in_points = 6;
  settings.font_index = 4;
  settings.font_size_in_points = 10;
  return settings;
}

void WriteLabelSheet(benchmark::State& state) {
  const SheetFolder sheet;
  const std::filesystem::path& path = sheet.path;
  const deskmill::StampJob::Settings settings = LabelSettings("ACME-VOL001\r\nAVT 0000001");
  for (auto _ : state) {
    deskmill::LabelSheetWriter writer(std::make_unique<deskmill::StampJob>(settings),
                                      *deskmill::LabelStocks()[kThirtyLabelStock].layout,
                                      {{L"/docs/exhibits.pdf", kLabelCount}}, path.wstring(),
                                      deskmill::LabelOrder::kAcrossThenDown);
    writer.BeginDocument();
    while (writer.NextLabel()) {
    }
    writer.Finish();
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
  state.SetItemsProcessed(state.iterations() * kLabelCount);
}
BENCHMARK(WriteLabelSheet)->Unit(benchmark::kMillisecond);

// Large blocks are mapped apart from the heap's arena and counted apart.
double HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd);
}

void WriteQuickLabels(benchmark::State& state) {
  const auto count = static_cast<std::uint32_t>(state.range(0));
  const SheetFolder sheet;
  const std::filesystem::path& path = sheet.path;
  const deskmill::StampJob::Settings settings = LabelSettings("ACME [bates-number:000000001]");
  double peak_growth = 0;
  for (auto _ : state) {
    const double before = HeapInUse();
    deskmill::LabelSheetWriter writer(std::make_unique<deskmill::StampJob>(settings),
                                      *deskmill::LabelStocks()[kThirtyLabelStock].layout, {{L"", count}},
                                      path.wstring(), deskmill::LabelOrder::kAcrossThenDown);
    writer.BeginDocument();
    for (std::uint32_t drawn = 1; writer.NextLabel(); ++drawn) {
      if (drawn % 4096 == 0) peak_growth = std::max(peak_growth, HeapInUse() - before);
    }
    writer.Finish();
    peak_growth = std::max(peak_growth, HeapInUse() - before);
  }
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_heap_growth_MB"] = peak_growth / 1e6;
  state.counters["max_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1e3;
  state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(WriteQuickLabels)->Arg(100000)->Arg(10000000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
