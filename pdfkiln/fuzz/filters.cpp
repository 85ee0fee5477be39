// Fuzzes the decode chain: the first bytes choose the filters and their parameters,
// the rest is the raw stream data. Every decoded byte is pulled through the chain,
// once as plain data and once cut into cross-reference rows. The whole decoder must
// give exactly what the chain gives whenever it gives anything.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "pdfkiln/src/cos/stream.h"
#include "pdfkiln/src/cos/stream_xrefrows.h"
#include "pdfkiln/src/cos/whole_decoder.h"
#include "support/src/fuzz_logging.h"

namespace {

using namespace pdfkiln;
using namespace pdfkiln::cos;

constexpr const char* kFilterNames[] = {"FlateDecode", "LZWDecode", "ASCII85Decode", "ASCIIHexDecode", "DCTDecode"};

// Layout: [count] [filter byte]*count [columns] data...
// A filter byte: low three bits pick the filter (5 and above: null), bit 3 a PNG
// predictor, bit 4 EarlyChange 0, bit 5 the TIFF predictor.
Dictionary dictionary_from(std::span<const std::uint8_t>& input) {
  Dictionary dictionary;
  if (input.empty()) return dictionary;
  const std::size_t count = std::min<std::size_t>(input[0] % 4, input.size() - 1);
  const std::uint8_t columns = input.size() > count + 1 ? input[count + 1] : 1;
  Array filters;
  Array parms;
  for (std::size_t i = 1; i <= count; ++i) {
    const std::uint8_t choice = input[i];
    filters.push(choice % 8 < 5 ? Object(kFilterNames[choice % 8]) : Object());
    Dictionary one;
    if (choice & 0x08) one.insert("Predictor", 12);
    if (choice & 0x20) one.insert("Predictor", 2);
    if (choice & 0x08) one.insert("Columns", columns);
    if (choice & 0x10) one.insert("EarlyChange", 0);
    parms.push(std::move(one));
  }
  dictionary.insert("Filter", std::move(filters));
  dictionary.insert("DecodeParms", std::move(parms));
  input = input.subspan(std::min(input.size(), count + 2));
  return dictionary;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  support::format_and_discard_every_log_message();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> input(data, size);
  Dictionary dictionary = dictionary_from(input);
  dictionary.insert("Length", Object::from_u64(input.size()));
  const Stream stream{std::move(dictionary), InMemory{Bytes(input.begin(), input.end())}};
  NullResolver resolver;
  constexpr std::uint64_t kLimit = 1 << 20;

  const auto by_chain = decode_stream_to_bytes(stream, nullptr, resolver, kLimit);

  const auto filters = read_filter_list(stream.dictionary, resolver);
  if (!filters.ok()) return 0;
  WholeDecoder decoder;
  if (const auto whole = decoder.decode(filters.value(), input, kLimit)) {
    if (!by_chain.ok() || !std::ranges::equal(*whole, by_chain.value())) __builtin_trap();
  }
  auto window = StreamWindow::open(stream.source, nullptr, input.size());
  if (!window.ok()) return 0;
  (void)decode_stream(
      filters.value(), window.value(),
      [](Reader& decoded) -> support::Result<void> {
        (void)read_xref_stream_rows(decoded, {{0, 3}, {7, 1000}, {0, 2}}, {1, 2, 1});
        return {};
      },
      kLimit);
  return 0;
}
