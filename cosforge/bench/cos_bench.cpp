// What a label sheet costs the Cos writer: number and name text for content and
// dictionaries, and saving a document of many pages, each an object with a content
// stream, to a file.

#include <benchmark/benchmark.h>

#include <string>

#include "cosforge/src/array.h"
#include "cosforge/src/cosconv.h"
#include "cosforge/src/dict.h"
#include "cosforge/src/doc.h"
#include "cosforge/src/objref.h"

namespace {

void NumberTextOfCoordinates(benchmark::State& state) {
  double value = 0.0;
  for (auto _ : state) {
    Cos::NumberTextBuffer buffer;
    benchmark::DoNotOptimize(Cos::FormatNumber(value, buffer));
    value += 0.37;
    if (value > 1000) value = 0;
  }
}
BENCHMARK(NumberTextOfCoordinates);

void NameTextWithEscapes(benchmark::State& state) {
  const std::string name = "Bates Number #1 (draft)";
  for (auto _ : state) benchmark::DoNotOptimize(Cos::NameText(name));
}
BENCHMARK(NameTextWithEscapes);

// Pages of a label sheet: a page dictionary and a 2 KB content stream each, made
// indirect, then one save. More than 199 pages exercises the object cache's pinning.
void SaveDocumentOfPages(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  const std::string content(2048, 'x');
  for (auto _ : state) {
    Cos::RefCPtr<Cos::Doc> doc = Cos::CreateDocFile("/dev/null", true);
    const Cos::RefCPtr<Cos::Obj> kids = doc->NewArray();
    for (int i = 0; i < pages; ++i) {
      const Cos::RefCPtr<Cos::Obj> page(new Cos::DictBase(*doc));
      page->Set("Type", doc->NewName("Page"));
      page->Set("Contents", doc->AddStream(content));
      kids->Append(doc->MakeIndirect(page));
    }
    doc->GetRoot()->Set("Kids", kids);
    doc->Save("%PDF-1.4\n");
    doc->Close();
  }
  state.SetItemsProcessed(state.iterations() * pages);
}
BENCHMARK(SaveDocumentOfPages)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
