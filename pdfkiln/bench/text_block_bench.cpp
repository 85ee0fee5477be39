/*
 * Times writing a two-line centred stamp block, and measuring the width of a single line of 64 or
 * 4096 'W' characters.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "pdfkiln/src/pdf/text_block.h"

namespace {

using pdfkiln::pdf::TextAlignment;

// A typical stamp: a Bates number and a confidentiality line, centred.
void BM_WriteStampBlock(benchmark::State& state) {
  // Font metrics are looked up once, outside the timed loop.
  const auto metrics = pdfkiln::pdf::standard_font_metrics("Helvetica").value();
  const std::string text = "ACME-000123\nCONFIDENTIAL - SUBJECT TO PROTECTIVE ORDER";
  for (auto _ : state) {
    // A fresh sink each round keeps the output from growing across iterations.
    pdfkiln::VectorSink sink;
    auto size = pdfkiln::pdf::write_text_block(text, "F1", metrics, 10, 12, TextAlignment::Center, sink);
    benchmark::DoNotOptimize(size);
    benchmark::DoNotOptimize(sink.bytes().data());
  }
}
BENCHMARK(BM_WriteStampBlock);

void BM_MeasureLongLine(benchmark::State& state) {
  const auto metrics = pdfkiln::pdf::standard_font_metrics("Times-Roman").value();
  const std::string line(static_cast<std::size_t>(state.range(0)), 'W');
  for (auto _ : state) benchmark::DoNotOptimize(pdfkiln::pdf::text_line_width(line, metrics));
  // One byte is counted per character, so the 64 and 4096 runs compare as throughput.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_MeasureLongLine)->Arg(64)->Arg(4096);

}  // namespace
