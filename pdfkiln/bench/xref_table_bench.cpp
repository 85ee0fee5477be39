#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "pdfkiln/src/cos/xreftable.h"

namespace {

// A classic table of `rows` rows, each ended by `row_end`, as large files carry them.
std::string table_text(std::int64_t rows, const std::string& row_end) {
  std::string text = fmt::format("xref\n0 {}\n0000000000 65535 f{}", rows, row_end);
  for (std::int64_t row = 1; row < rows; ++row) text += fmt::format("{:010} 00000 n{}", row * 100, row_end);
  return text + "trailer\n";
}

// Reading a table checks every row; arguments: rows, then the bytes that end each row.
void BM_ReadClassicTable(benchmark::State& state) {
  const std::string row_end = state.range(1) == 1 ? "\n" : state.range(1) == 2 ? " \n" : " \r\n";
  const std::string text = table_text(state.range(0), row_end);
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  for (auto _ : state) {
    pdfkiln::SliceReader reader(bytes);
    pdfkiln::ParseState parse(reader, "bench.pdf");
    auto table = pdfkiln::cos::parse_xref_table(parse);
    benchmark::DoNotOptimize(table);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadClassicTable)->Args({100000, 2})->Args({100000, 1})->Args({100000, 3});

}  // namespace
