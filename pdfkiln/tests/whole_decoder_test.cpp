// The whole decoder gives exactly what the chain of stages gives, or nothing and leaves
// the stream to the chain.
#include "pdfkiln/src/cos/whole_decoder.h"

#include <gtest/gtest.h>

#include "pdfkiln/src/cos/stream.h"
#include "pdfkiln/src/limits.h"
#include "pdfkiln/tests/test_doubles.h"
#include "test_support/filter_fixtures.h"
#include "test_support/text_pages.h"

namespace pdfkiln::cos {
namespace {

using testing::bytes_of;

// Builds a filter list from names, collecting the parameters against a resolver that holds no
// objects.
FilterList filters_of(std::initializer_list<const char*> names, Array parms = {}) {
  FilterList list;
  for (const char* name : names) list.filters.emplace_back(Name(name));
  testing::MapResolver no_objects;
  list.decode_parms = collect_decode_parms(parms, no_objects);
  return list;
}

// The chain's decode, with whether it reached the end without a failure.
DecodedBytes by_chain(const FilterList& filters, const Bytes& raw, std::uint64_t max_decoded) {
  SliceReader window(raw);
  DecodedBytes decoded;
  // The chain hands its decoded Reader to the callback, which drains it up to the first failure;
  // max_decoded bounds the decoded size.
  const auto outcome = decode_stream(
      filters, window,
      [&](Reader& data) -> Result<void> {
        decoded = read_until_failure(data);
        return {};
      },
      max_decoded);
  // A refused decode is recorded as a failure even if the reader drained cleanly, so the test can
  // tell it apart from success.
  if (!outcome.ok()) decoded.failure = support::IoError::with_kind(support::IoKind::InvalidData, "chain refused");
  return decoded;
}

Bytes ascii85_of(const Bytes& data) {
  const std::string text = test::ascii85(data);
  return bytes_of(text);
}

TEST(WholeDecoder, GivesWhatTheChainGivesOrLeavesTheStreamToIt) {
  const Bytes text = bytes_of(std::string(3000, 'q') + " BT (words) Tj ET " + std::string(2000, 'Q'));
  const Bytes deflated = testing::zlib_compress(text);
  Bytes with_tail = deflated;
  with_tail.insert(with_tail.end(), {'\n', 'j', 'u', 'n', 'k'});
  Bytes bad_checksum = deflated;
  // Flipping a bit in the last byte spoils the Adler-32 checksum that ends zlib data.
  bad_checksum.back() ^= 1;
  const Bytes cut(deflated.begin(), deflated.begin() + static_cast<std::ptrdiff_t>(deflated.size() / 2));
  Array predictor;
  predictor.push(Dictionary{{"Predictor", 12}, {"Columns", 4}});

  struct Case {
    const char* name;
    FilterList filters;
    Bytes raw;
    std::uint64_t max_decoded;
    bool whole;  // the whole decoder takes it
  };
  // In the ASCII85 text, z stands for four zero bytes, white space is skipped and anything after
  // ~> is ignored; v lies outside the alphabet ! to u. For the bound cases, exactly text.size()
  // decoded bytes pass, and one byte fewer makes the whole decoder refuse.
  const Case cases[] = {
      {"Flate", filters_of({"FlateDecode"}), deflated, limits::kMaxDecodedSize, true},
      {"ASCII85 over Flate", filters_of({"ASCII85Decode", "FlateDecode"}), ascii85_of(deflated), limits::kMaxDecodedSize, true},
      {"no filter", filters_of({}), text, limits::kMaxDecodedSize, true},
      {"data after the zlib data", filters_of({"FlateDecode"}), with_tail, limits::kMaxDecodedSize, true},
      {"ASCII85 with z, white space and a short last group", filters_of({"ASCII85Decode"}),
       bytes_of("z @:E_W\n@:E\r_W@/~>junk"), limits::kMaxDecodedSize, true},
      {"ASCII85 without its end mark", filters_of({"ASCII85Decode"}), bytes_of("@:E_W@/"), limits::kMaxDecodedSize, true},
      {"decoded exactly up to the bound", filters_of({"FlateDecode"}), deflated, text.size(), true},
      {"decoded beyond the bound", filters_of({"FlateDecode"}), deflated, text.size() - 1, false},
      {"a wrong checksum", filters_of({"FlateDecode"}), bad_checksum, limits::kMaxDecodedSize, false},
      {"zlib data cut short", filters_of({"FlateDecode"}), cut, limits::kMaxDecodedSize, false},
      {"no zlib header", filters_of({"FlateDecode"}), text, limits::kMaxDecodedSize, false},
      {"a byte that is no ASCII85", filters_of({"ASCII85Decode"}), bytes_of("@:E_Wv@:E_W"), limits::kMaxDecodedSize, false},
      {"a predictor", filters_of({"FlateDecode"}, predictor), deflated, limits::kMaxDecodedSize, false},
      {"a filter it does not take", filters_of({"ASCIIHexDecode"}), bytes_of("4142>"), limits::kMaxDecodedSize, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WholeDecoder decoder;
    const auto whole = decoder.decode(c.filters, c.raw, c.max_decoded);
    // The whole decoder must take exactly the marked cases. Where it takes one, the chain must
    // finish without failure and give the same bytes.
    ASSERT_EQ(whole.has_value(), c.whole);
    if (!whole) continue;
    const DecodedBytes chain = by_chain(c.filters, c.raw, c.max_decoded);
    EXPECT_FALSE(chain.failure);
    EXPECT_EQ(Bytes(whole->begin(), whole->end()), chain.data);
  }
}

// The buffers serve stream after stream, small after large and large after small.
TEST(WholeDecoder, KeepsItsBuffersFromStreamToStream) {
  WholeDecoder decoder;
  const FilterList flate = filters_of({"ASCII85Decode", "FlateDecode"});
  // Sizes shrink to 0 and then grow past the first one. A buffer reused from an earlier stream
  // must neither leave old bytes in a smaller result nor cap a larger one.
  for (const std::size_t size : {100000u, 10u, 0u, 300000u, 7u}) {
    Bytes data(size);
    // Bytes vary with their position, so a mismatch anywhere shows up.
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(i * 7 % 251);
    const auto whole = decoder.decode(flate, ascii85_of(testing::zlib_compress(data)), limits::kMaxDecodedSize);
    ASSERT_TRUE(whole) << size;
    EXPECT_EQ(Bytes(whole->begin(), whole->end()), data) << size;
  }
}

TEST(WholeDecoder, ReadsTheRawDataToTheEndOfItsWindow) {
  WholeDecoder decoder;
  const Bytes file = bytes_of("0123456789");
  SliceReader shorter(file);
  // read_raw reads at most the requested count and stops early at the end of the reader's window,
  // here 10 bytes.
  EXPECT_EQ(decoder.read_raw(shorter, 4).value().size(), 4u);
  SliceReader longer(file);
  const auto all = decoder.read_raw(longer, 1000).value();
  EXPECT_EQ(Bytes(all.begin(), all.end()), file);
}

}  // namespace
}  // namespace pdfkiln::cos
