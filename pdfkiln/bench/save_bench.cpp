#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pdfkiln/src/cos/doc.h"
#include "pdfkiln/src/cos/save.h"
#include "pdfkiln/tests/page_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace pdfkiln::cos;

constexpr int kPages = 1000;

// Objects 1 and 2 are the catalog and the page tree; page i is 3 + 2i, its content 4 + 2i.
std::string thousand_page_pdf() {
  std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>"};
  std::string kids;
  for (int i = 0; i < kPages; ++i) kids += std::to_string(3 + 2 * i) + " 0 R ";
  bodies.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) +
                   " /MediaBox [0 0 612 792] >>");
  for (int i = 0; i < kPages; ++i) {
    bodies.push_back("<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(4 + 2 * i) + " 0 R >>");
    bodies.push_back(pdfkiln::test::stream_body("BT /F1 12 Tf 72 700 Td (Page " + std::to_string(i + 1) + ") Tj ET"));
  }
  return pdfkiln::test::classic_pdf(bodies);
}

class FixedNames final : public pdfkiln::RandomNameSource {
 public:
  std::string characters(std::size_t n) override { return std::string(n, 'b'); }
};

// Opens a 1000-page document, changes every page object and appends the update.
void BM_OpenChangeEveryPageSave(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / ("numbrell-save-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path path = dir / "thousand.pdf";
  const std::string original = thousand_page_pdf();
  const std::string separator = "\n%%Numbrell undo marker\n";
  const auto separator_bytes =
      std::span(reinterpret_cast<const std::uint8_t*>(separator.data()), separator.size());
  FixedNames names;
  for (auto _ : state) {
    state.PauseTiming();
    pdfkiln::test::write_file(path, original);
    state.ResumeTiming();
    Document document = Document::open(path).value();
    for (std::uint64_t i = 0; i < kPages; ++i) {
      const IndirectId page{3 + 2 * i, 0};
      Object changed = document.get_object(page).value();
      changed.as_dictionary()->insert("Rotate", 90);
      document.store_changed_object(std::move(changed), page);
    }
    if (!save(document, separator_bytes, names).ok()) state.SkipWithError("save failed");
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_OpenChangeEveryPageSave)->Unit(benchmark::kMillisecond);

}  // namespace
