/*
 * Times write_update on a stamped document of 1000 pages, once with a classic xref table and once
 * with an xref stream. Output goes through a buffered in-memory file, and the bench reports bytes
 * written per second.
 */
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

#include "pdfkiln/src/io/buffered.h"
#include "pdfkiln/src/io/byteio.h"
#include "pdfkiln/src/cos/updatewriter.h"

namespace {

using namespace pdfkiln::cos;

// One changed page and one new stamp dictionary per page, as stamping leaves them.
std::map<IndirectId, Object> stamped_pages(std::uint64_t pages) {
  // An ordered map makes the changed list come out in object-number order.
  std::map<IndirectId, Object> objects;
  for (std::uint64_t i = 0; i < pages; ++i) {
    // Page i becomes object 3 + i. Its contents name 10000 + i, which is not in the map, and 20000
    // + i, the stamp dictionary written beside it.
    const std::uint64_t page = 3 + i;
    objects[{page, 0}] = Dictionary{
        {"Type", "Page"},
        {"Parent", IndirectId{2, 0}},
        {"MediaBox", Array{Object(0), Object(0), Object(612), Object(792)}},
        {"Contents", Array{Object(IndirectId{10000 + i, 0}), Object(IndirectId{20000 + i, 0})}},
    };
    objects[{20000 + i, 0}] = Dictionary{{"Bates", Object::parens_string("ACME-000123")}, {"Page", Object::from_u64(i)}};
  }
  return objects;
}

void write_update_bench(benchmark::State& state, bool classic) {
  const auto objects = stamped_pages(static_cast<std::uint64_t>(state.range(0)));
  std::size_t written = 0;
  for (auto _ : state) {
    // The trailer and the next object number 30000 are rebuilt each round, so every write starts
    // alike. 30000 lies above every id used here, the highest being 20999.
    Dictionary trailer{{"Root", IndirectId{1, 0}}, {"Size", 30000}};
    std::uint64_t next = 30000;
    UpdateTarget target{0, 1000, PdfVersion{1, 7}, classic, trailer, next};
    std::vector<ChangedObject> changed;
    changed.reserve(objects.size());
    // The changed list holds pointers into `objects`, which outlives every round.
    for (const auto& [id, object] : objects) changed.push_back({id, &object});
    pdfkiln::BufferedStream stream(std::make_unique<pdfkiln::MemoryFile>(), pdfkiln::kSaveBufferCapacity);
    BufferedUpdateSink sink(stream);
    benchmark::DoNotOptimize(write_update(target, std::move(changed), sink));
    // The end offset of the stream is the number of bytes written. The last round's value is kept
    // for the throughput figure.
    written = stream.seek_end().value();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * written));
}

void BM_WriteUpdateClassic(benchmark::State& state) { write_update_bench(state, true); }
void BM_WriteUpdateXrefStream(benchmark::State& state) { write_update_bench(state, false); }
BENCHMARK(BM_WriteUpdateClassic)->Arg(1000);
BENCHMARK(BM_WriteUpdateXrefStream)->Arg(1000);

}  // namespace
