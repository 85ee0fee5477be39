// Writing a run's worth of two-line labels as a label sheet file: 3,000 labels on the
// 3 x 10 stock, 100 sheets, from construction to the saved file.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "deskmill/src/core/label_layout.h"
#include "deskmill/src/core/label_sheet_writer.h"
#include "deskmill/src/core/stamp_location.h"

namespace {

constexpr std::uint32_t kLabelCount = 3000;
constexpr std::size_t kThirtyLabelStock = 1;

void WriteLabelSheet(benchmark::State& state) {
  std::string folder_pattern = (std::filesystem::temp_directory_path() / "label-bench-XXXXXX").string();
  const std::filesystem::path folder = ::mkdtemp(folder_pattern.data());
  const std::filesystem::path path = folder / "labels.pdf";
  deskmill::StampJob::Settings settings;
  settings.bates_template = "ACME-VOL001\r\nAVT 0000001";
  settings.location_code = deskmill::kBottomCenter;
  settings.distance_in_points = 6;
  settings.font_index = 4;
  settings.font_size_in_points = 10;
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
  std::filesystem::remove_all(folder);
}
BENCHMARK(WriteLabelSheet)->Unit(benchmark::kMillisecond);

}  // namespace
