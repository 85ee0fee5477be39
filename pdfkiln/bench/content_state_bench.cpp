// Reading what page content leaves open, as a stamp does on every page: text pages of
// 4-8 KB decoded content each (Flate, and ASCII85 over Flate), some sharing a stream.
// The decode and the scan apart, and both on every page of a document read from its file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>

#include "pdfkiln/src/cos/deflate.h"
#include "pdfkiln/src/cos/doc.h"
#include "pdfkiln/src/cos/filters/ascii85.h"
#include "pdfkiln/src/cos/whole_decoder.h"
#include "pdfkiln/src/limits.h"
#include "pdfkiln/src/pdf/content_ahead.h"
#include "pdfkiln/src/pdf/content_state.h"
#include "pdfkiln/src/pdf/page_tree.h"
#include "test_support/text_pages.h"
#include "support/src/log.h"

namespace pdfkiln::pdf {
namespace {

constexpr int kPages = 1000;

std::vector<std::string> decoded_pages(int count) {
  std::mt19937 random(1);
  const auto words = test::text_vocabulary(random);
  std::vector<std::string> pages;
  for (int i = 0; i < count; ++i) pages.push_back(test::text_page_content(random, words));
  return pages;
}

std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

void scan_text_page(benchmark::State& state) {
  const auto pages = decoded_pages(100);
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const std::string& page : pages) benchmark::DoNotOptimize(content_effect(bytes_of(page)));
  }
  for (const std::string& page : pages) bytes += page.size();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["seconds_per_page"] = benchmark::Counter(static_cast<double>(pages.size()),
                                                          benchmark::Counter::kIsIterationInvariantRate |
                                                              benchmark::Counter::kInvert);
}
BENCHMARK(scan_text_page);

// Flate alone, or ASCII85 over Flate.
void decode_text_page(benchmark::State& state) {
  const bool ascii85 = state.range(0) == 1;
  std::vector<cos::Bytes> raw;
  for (const std::string& page : decoded_pages(100)) {
    cos::Bytes compressed = cos::zlib_compress(bytes_of(page)).value();
    if (ascii85) {
      const std::string text = test::ascii85(compressed);
      compressed.assign(text.begin(), text.end());
    }
    raw.push_back(std::move(compressed));
  }
  cos::FilterList filters;
  if (ascii85) filters.filters.emplace_back(cos::Name("ASCII85Decode"));
  filters.filters.emplace_back(cos::Name("FlateDecode"));
  cos::WholeDecoder decoder;
  for (auto _ : state) {
    for (const cos::Bytes& page : raw) benchmark::DoNotOptimize(decoder.decode(filters, page, limits::kMaxDecodedSize));
  }
  state.counters["seconds_per_page"] = benchmark::Counter(static_cast<double>(raw.size()),
                                                          benchmark::Counter::kIsIterationInvariantRate |
                                                              benchmark::Counter::kInvert);
}
BENCHMARK(decode_text_page)->Arg(0)->Arg(1);

// What every page of a document leaves open, read from the file as a stamp reads it:
// by the walk alone (0), or with the content read ahead on two other threads (1), the
// time then being the walk's own.
void open_state_of_every_page(benchmark::State& state) {
  ::setenv("PAGEMILL_LOG", "warn", 1);
  support::init_logging();
  const auto path = std::filesystem::temp_directory_path() / "pdfkiln-content-state-bench.pdf";
  test::write_file(path, test::text_pages_pdf(kPages));
  for (auto _ : state) {
    state.PauseTiming();
    cos::Document document = cos::Document::open(path).value();
    // The page tree of the text pages is object 2.
    const std::optional<cos::Object> pages = cos::Object(cos::IndirectId{2, 0});
    state.ResumeTiming();
    ContentEffects known;
    if (state.range(0) == 1) known.ahead = std::make_unique<ContentReadAhead>(page_content_streams(document), 2);
    PageStack stack;
    const auto walked = walk_page_tree(document, pages, stack, cos::PathOptions::defaults(),
                                       [&](cos::Document& doc, PageStack& page) -> Result<void> {
                                         benchmark::DoNotOptimize(TRY(page_open_state(doc, page, known)));
                                         return {};
                                       });
    if (!walked.ok()) state.SkipWithError(walked.error().text().c_str());
  }
  std::filesystem::remove(path);
  state.counters["seconds_per_page"] = benchmark::Counter(
      static_cast<double>(kPages), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(open_state_of_every_page)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pdfkiln::pdf
