/*
 * Measures opening a 1000-page document, giving every page a Rotate of 90 and saving the update
 * after a separator. The original file is rewritten outside the timing each round, so every save
 * starts from the same bytes.
 */
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pdfkiln/src/cos/doc.h"
#include "pdfkiln/src/cos/save.h"
#include "test_support/page_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace pdfkiln::cos;

constexpr int kPages = 1000;

// Opens a 1000-page document, changes every page object and appends the update.
void BM_OpenChangeEveryPageSave(benchmark::State& state) {
  // The process id in the folder name keeps concurrent runs from sharing a file.
  const fs::path dir = fs::temp_directory_path() / ("numbrell-save-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path path = dir / "thousand.pdf";
  const std::string original = pdfkiln::test::numbered_pages_pdf(kPages);
  const std::string separator = "\n%%Numbrell undo marker\n";
  const auto separator_bytes =
      std::span(reinterpret_cast<const std::uint8_t*>(separator.data()), separator.size());
  for (auto _ : state) {
    state.PauseTiming();
    pdfkiln::test::write_file(path, original);
    state.ResumeTiming();
    Document document = Document::open(path).value();
    for (std::uint64_t i = 0; i < kPages; ++i) {
      // Pages sit at odd object numbers from 3, as the fixture lays them out: i = 0 gives 3, and i
      // = 999 gives 2001.
      const IndirectId page{3 + 2 * i, 0};
      Object changed = document.get_object(page).value();
      changed.as_dictionary()->insert("Rotate", 90);
      document.store_changed_object(std::move(changed), page);
    }
    // A failed save ends the benchmark with a message instead of aborting the run.
    if (!save(document, separator_bytes).ok()) state.SkipWithError("save failed");
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_OpenChangeEveryPageSave)->Unit(benchmark::kMillisecond);

}  // namespace
