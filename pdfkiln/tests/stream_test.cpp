// Stream data: length, loading, windows and the decode chain built from a dictionary.
#include "pdfkiln/src/cos/stream.h"

#include <gtest/gtest.h>

#include "pdfkiln/src/cos/parser.h"
#include "pdfkiln/src/limits.h"
#include "pdfkiln/src/parsestate.h"
#include "pdfkiln/tests/test_doubles.h"
#include "test_support/filter_fixtures.h"
#include "support/src/log.h"

namespace pdfkiln::cos {
namespace {

using support::IoKind;
using support::LogCapture;
using support::LogLevel;
using testing::bytes_of;
using testing::MapResolver;

// The texts logged under one target.
std::vector<std::string> texts_of(const LogCapture& log, std::string_view target) {
  // Keeps the records in the order they were logged, so tests can compare whole sequences.
  std::vector<std::string> texts;
  for (const auto& record : log.records())
    if (record.target == target) texts.push_back(record.text);
  return texts;
}

Stream memory_stream(Dictionary dictionary, Bytes data) {
  // /Length is set to the data's size so the window covers exactly the given bytes; callers supply
  // only /Filter and /DecodeParms.
  dictionary.insert("Length", Object::from_u64(data.size()));
  return Stream{std::move(dictionary), InMemory{std::move(data)}};
}

// Passes no file and an empty MapResolver, so any reference in the dictionary resolves to a null
// object.
Result<Bytes> decode(const Stream& stream, std::uint64_t max_decoded = limits::kMaxDecodedSize) {
  MapResolver resolver;
  return decode_stream_to_bytes(stream, nullptr, resolver, max_decoded);
}

// The direct 12 is read as it is, while 5 0 R is followed through the resolver to the 34 stored
// under object 5.
TEST(StreamLength, ReadsDirectAndIndirectValues) {
  MapResolver resolver;
  resolver.objects[5] = Object(34);
  EXPECT_EQ(stream_length(Dictionary{{"Length", 12}}, resolver), 12u);
  EXPECT_EQ(stream_length(Dictionary{{"Length", IndirectId{5, 0}}}, resolver), 34u);
}

// The three dictionaries cover a missing /Length, a reference that cannot be resolved and a name.
// Each must give kUnboundedLength and the same warning, with the dictionary's text appended.
TEST(StreamLength, UnreadableLengthWarnsAndIsUnbounded) {
  NullResolver resolver;
  const std::vector<Dictionary> dictionaries = {
      Dictionary{{"Filter", "FlateDecode"}},
      Dictionary{{"Length", IndirectId{5, 0}}},  // no document behind it
      Dictionary{{"Length", "Big"}},
  };
  for (const Dictionary& dictionary : dictionaries) {
    // A new capture in each iteration checks the log of each case on its own.
    LogCapture log;
    EXPECT_EQ(stream_length(dictionary, resolver), kUnboundedLength);
    EXPECT_EQ(texts_of(log, "pdfkiln::cos::stream"),
              std::vector<std::string>{"Stream's dictionary does not contain a /Length. " + dictionary.text()});
  }
}

// The data starts at offset 4, after "junk", and a newline follows it, so the load must stop after
// data.size() bytes and not at the end of the file.
TEST(LoadIntoMemory, ReadsTheDataAtItsOffset) {
  Bytes file_bytes = bytes_of("junk");
  const Bytes data = testing::zlib_compress(Bytes(200000, 'x'));  // more than one step
  file_bytes.insert(file_bytes.end(), data.begin(), data.end());
  file_bytes.push_back('\n');
  SliceReader file(file_bytes);
  Stream stream{Dictionary{}, FileSource{4}};
  ASSERT_TRUE(load_into_memory(stream, file, data.size()).ok());
  ASSERT_TRUE(stream.in_memory());
  EXPECT_EQ(std::get<InMemory>(stream.source).bytes, data);
  // Already in memory: the file is not read again.
  EXPECT_TRUE(load_into_memory(stream, file, 1).ok());
  EXPECT_EQ(std::get<InMemory>(stream.source).bytes, data);
}

// From offset 2 the 10-byte file holds only 8 bytes. A length of 11 and the unbounded length both
// reach past the end, and the stream must keep its FileSource.
TEST(LoadIntoMemory, LengthBeyondTheFileFailsAndKeepsTheFileSource) {
  const Bytes file_bytes = bytes_of("0123456789");
  SliceReader file(file_bytes);
  for (const std::uint64_t length : {std::uint64_t{11}, kUnboundedLength}) {
    Stream stream{Dictionary{}, FileSource{2}};
    const auto loaded = load_into_memory(stream, file, length);
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error().kind, IoKind::UnexpectedEof);
    EXPECT_FALSE(stream.in_memory());
  }
}

// From offset 6 of 10 bytes an unbounded window yields the last 4 bytes, "6789", and then a read
// of 0 marks its end.
TEST(StreamWindow, UnboundedFileWindowRunsToTheEndOfTheFile) {
  const Bytes file_bytes = bytes_of("0123456789");
  SliceReader file(file_bytes);
  const StreamSource source = FileSource{6};
  auto window = StreamWindow::open(source, &file, kUnboundedLength);
  ASSERT_TRUE(window.ok());
  std::array<std::uint8_t, 16> buffer{};
  EXPECT_EQ(window.value().read(buffer).value(), 4u);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 4), "6789");
  EXPECT_EQ(window.value().read(buffer).value(), 0u);
}

// The dictionary has no /Length, so the window is unbounded. The flate decoder must stop at the
// end of its own compressed data and ignore the endstream and trailer text after it.
TEST(DecodeStream, FlateObjectStreamWithoutLengthStopsAtItsOwnEnd) {
  const Bytes objects = bytes_of("1 0 2 5 << /A 1 >> [ 2 ]");
  const Bytes data = testing::zlib_compress(objects);
  Bytes file_bytes = bytes_of("4 0 obj << /Filter /FlateDecode >> stream\n");
  const std::uint64_t offset = file_bytes.size();
  file_bytes.insert(file_bytes.end(), data.begin(), data.end());
  const Bytes tail = bytes_of("\nendstream\nendobj\nxref trailer %%EOF");
  file_bytes.insert(file_bytes.end(), tail.begin(), tail.end());
  SliceReader file(file_bytes);
  const Stream stream{Dictionary{{"Filter", "FlateDecode"}}, FileSource{offset}};
  NullResolver resolver;
  LogCapture log;
  const auto decoded = decode_stream_to_bytes(stream, &file, resolver);
  ASSERT_TRUE(decoded.ok()) << decoded.error().text();
  EXPECT_EQ(decoded.value(), objects);

  Stream loaded = stream;
  // Loading the same stream with its unbounded length fails, so the decode above did not depend on
  // loading the data into memory.
  EXPECT_FALSE(load_into_memory(loaded, file, stream_length(stream.dictionary, resolver)).ok());
}

TEST(DecodeStream, ParserReadsAnObjectStreamUntilTheDamage) {
  // An object stream cut short: the parser keeps the objects before the cut.
  const Bytes objects = bytes_of("7 0 8 9 << /A 1 >> [ 2 3 0 R ] (a long string that will be cut off in the middle)");
  Bytes compressed = testing::zlib_compress(objects);
  // Dropping the last 12 compressed bytes cuts the decoded text part-way, somewhere after the
  // objects the test checks.
  compressed.resize(compressed.size() - 12);
  const Stream stream = memory_stream(Dictionary{{"Filter", "FlateDecode"}}, compressed);
  NullResolver resolver;
  const FilterList filters = read_filter_list(stream.dictionary, resolver).value();
  auto window = StreamWindow::open(stream.source, nullptr, stream_length(stream.dictionary, resolver)).value();
  std::vector<Object> parsed;
  LogCapture log;
  const auto done = decode_stream(filters, window, [&](Reader& decoded) -> Result<void> {
    ParseState state(decoded, "object stream 12 0 R");
    parsed = parse_object_sequence(state);
    return {};
  });
  // The cut does not fail decode_stream; it shows only as the logged flate line checked below.
  ASSERT_TRUE(done.ok());
  // The entries before index 4 are the four header numbers 7 0 8 9. Only six entries are required
  // because the cut string may or may not survive.
  ASSERT_GE(parsed.size(), 6u);
  EXPECT_EQ(parsed[4], Object(Dictionary{{"A", 1}}));
  EXPECT_EQ(parsed[5], Object(Array{2, IndirectId{3, 0}}));
  EXPECT_EQ(texts_of(log, "pdfkiln::cos::flatefilter"),
            std::vector<std::string>{"Unexpected end of stream in flate filter."});
}

struct ChainCase {
  const char* name;
  Dictionary dictionary;
  Bytes data;
  Bytes expected;
};

TEST(DecodeStream, BuildsTheChainFromFilterAndDecodeParms) {
  const Bytes text = bytes_of("stream data for the chain");
  Bytes hex_of_flate;
  // These are lowercase digits with a space after each pair. The next loop uses uppercase digits
  // with no separators, so hex decoding is tested in both cases and with whitespace to skip.
  for (const std::uint8_t byte : testing::zlib_compress(text)) {
    static constexpr char kDigits[] = "0123456789abcdef";
    hex_of_flate.push_back(kDigits[byte >> 4]);
    hex_of_flate.push_back(kDigits[byte & 15]);
    hex_of_flate.push_back(' ');
  }
  // Rows of four columns behind the type byte 2 (Up): "abcd" then each byte + 1.
  const Bytes rows = {2, 'a', 'b', 'c', 'd', 2, 1, 1, 1, 1};
  Bytes hex_of_flate_rows;
  for (const std::uint8_t byte : testing::zlib_compress(rows)) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    hex_of_flate_rows.push_back(kDigits[byte >> 4]);
    hex_of_flate_rows.push_back(kDigits[byte & 15]);
  }
  const Dictionary predictor4{{"Predictor", 12}, {"Columns", 4}};
  // Worked for "predictor 12 without columns": {1,5} is a Sub row that gives 5, then {2,1} is an
  // Up row that gives 5+1=6, then {2,1} gives 7. "Predictor 266" decodes {1,5,2,1} the same way to
  // 5, 6.
  const std::vector<ChainCase> cases = {
      {"no filter", Dictionary{}, text, text},
      {"null filter", Dictionary{{"Filter", Null{}}}, text, text},
      {"empty filter array", Dictionary{{"Filter", Array{}}}, text, text},
      {"hex then flate", Dictionary{{"Filter", Array{"ASCIIHexDecode", "FlateDecode"}}}, hex_of_flate, text},
      {"predictor after the second filter only",
       Dictionary{{"Filter", Array{"ASCIIHexDecode", "FlateDecode"}}, {"DecodeParms", Array{Null{}, predictor4}}},
       hex_of_flate_rows, bytes_of("abcdbcde")},
      {"single parms go to the first filter; null filter skipped",
       Dictionary{{"Filter", Array{"FlateDecode", Null{}}}, {"DecodeParms", predictor4}}, testing::zlib_compress(rows),
       bytes_of("abcdbcde")},
      {"predictor 12 without columns has rows of one byte",
       Dictionary{{"Filter", "FlateDecode"}, {"DecodeParms", Dictionary{{"Predictor", 12}}}},
       testing::zlib_compress(Bytes{1, 5, 2, 1, 2, 1}), Bytes{5, 6, 7}},
      {"predictor 266 is taken as 10",
       Dictionary{{"Filter", "FlateDecode"}, {"DecodeParms", Dictionary{{"Predictor", 266}}}},
       testing::zlib_compress(Bytes{1, 5, 2, 1}), Bytes{5, 6}},
      {"LZW with early change 0",
       Dictionary{{"Filter", "LZWDecode"}, {"DecodeParms", Dictionary{{"EarlyChange", 0}}}},
       testing::lzw_encode(text, false), text},
      {"ASCII85", Dictionary{{"Filter", "ASCII85Decode"}}, bytes_of("87cURD_*#TDfTZ)+T~>"), bytes_of("Hello, world!")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case runs with no file and an empty resolver, under the decoded-size limit
    // kMaxDecodedSize.
    const auto decoded = decode(memory_stream(c.dictionary, c.data));
    ASSERT_TRUE(decoded.ok()) << decoded.error().text();
    EXPECT_EQ(decoded.value(), c.expected);
  }
}

// unimplemented chooses the error to look for: a PdfError of kind Unimplemented whose feature() is
// error_text, or an IoError of kind InvalidData whose message is error_text.
struct FailureCase {
  const char* name;
  Object filter;
  Object decode_parms;
  std::string error_text;
  std::string log_line;
  bool unimplemented;
};

TEST(DecodeStream, RefusesBadAndUnimplementedFiltersAndPredictors) {
  // The error text and the log line can differ: the number 5 gives the error "Bad /Filter 5" but
  // logs "/5". The two predictor cases show the parsed DecodeParms with the defaults that were not
  // given: bits 8, columns 1, early_change true.
  const std::vector<FailureCase> cases = {
      {"abbreviated name", "Fl", Null{}, "Bad /Filter /Fl", "Bad /Filter /Fl", false},
      {"number as filter", 5, Null{}, "Bad /Filter 5", "Bad /Filter /5", false},
      {"case matters", "flatedecode", Null{}, "Bad /Filter /flatedecode", "Bad /Filter /flatedecode", false},
      {"Crypt", "Crypt", Null{}, "Bad /Filter /Crypt", "Bad /Filter /Crypt", false},
      {"DCTDecode", "DCTDecode", Null{}, "/Filter /DCTDecode", "Unimplemented /Filter /DCTDecode", true},
      {"RunLengthDecode", "RunLengthDecode", Null{}, "/Filter /RunLengthDecode",
       "Unimplemented /Filter /RunLengthDecode", true},
      {"TIFF predictor", "ASCIIHexDecode", Dictionary{{"Predictor", 2}},
       "/Predictor DecodeParms { predictor: 2, bits_per_component: 8, columns: 1, early_change: true }",
       "Unimplemented /Predictor DecodeParms { predictor: 2, bits_per_component: 8, columns: 1, early_change: true }",
       true},
      {"16 bits per component", "ASCIIHexDecode", Dictionary{{"BitsPerComponent", 16}},
       "/Predictor DecodeParms { predictor: 1, bits_per_component: 16, columns: 1, early_change: true }",
       "Unimplemented /Predictor DecodeParms { predictor: 1, bits_per_component: 16, columns: 1, early_change: true }",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Dictionary dictionary{{"Filter", c.filter}};
    // DecodeParms is only added when the case has one, so the filter-name cases run without it.
    if (!c.decode_parms.is_null()) dictionary.insert("DecodeParms", c.decode_parms);
    LogCapture log;
    const auto decoded = decode(memory_stream(dictionary, bytes_of("41")));
    ASSERT_FALSE(decoded.ok());
    const PdfError* pdf_error = decoded.error().find<PdfError>();
    if (c.unimplemented) {
      ASSERT_NE(pdf_error, nullptr);
      EXPECT_EQ(pdf_error->kind(), PdfError::Kind::Unimplemented);
      EXPECT_EQ(pdf_error->feature(), c.error_text);
    } else {
      const auto* io_error = decoded.error().find<support::IoError>();
      ASSERT_NE(io_error, nullptr);
      EXPECT_EQ(io_error->kind, IoKind::InvalidData);
      EXPECT_EQ(io_error->message, c.error_text);
    }
    // Exactly one line is logged at Error level, and it is also the only line under the stream
    // target.
    EXPECT_EQ(log.texts(LogLevel::Error), std::vector<std::string>{c.log_line});
    EXPECT_EQ(texts_of(log, "pdfkiln::cos::stream"), std::vector<std::string>{c.log_line});
  }
}

TEST(DecodeStream, ColumnsOutOfRangeFailWithoutAllocating) {
  // The values are zero, 18446744073709551615 (which as a double rounds to 2^64) and 16777217
  // (2^24 + 1). Each must be refused as InvalidData before any data is decoded.
  for (const double columns : {0.0, 18446744073709551615.0, 16777217.0}) {
    SCOPED_TRACE(columns);
    const Dictionary dictionary{{"Filter", "ASCIIHexDecode"},
                                {"DecodeParms", Dictionary{{"Predictor", 12}, {"Columns", columns}}}};
    const auto decoded = decode(memory_stream(dictionary, bytes_of("0041")));
    ASSERT_FALSE(decoded.ok());
    const auto* io_error = decoded.error().find<support::IoError>();
    ASSERT_NE(io_error, nullptr);
    EXPECT_EQ(io_error->kind, IoKind::InvalidData);
  }
}

// In both blocks the unusable parms only log a warning, and flate still returns the plain text
// with default parameters. A bad top-level value and a bad array element each have their own
// wording.
TEST(DecodeStream, DecodeParmsOfTheWrongKindWarnAndKeepDefaults) {
  const Bytes text = bytes_of("plain");
  {
    LogCapture log;
    const Dictionary dictionary{{"Filter", "FlateDecode"}, {"DecodeParms", IndirectId{9, 0}}};
    EXPECT_EQ(decode(memory_stream(dictionary, testing::zlib_compress(text))).value(), text);
    EXPECT_EQ(log.texts(LogLevel::Warn),
              std::vector<std::string>{"expected /DecodeParms to be an array or dictionary, found 9 0 R"});
  }
  {
    LogCapture log;
    const Dictionary dictionary{{"Filter", Array{"FlateDecode"}}, {"DecodeParms", Array{7}}};
    EXPECT_EQ(decode(memory_stream(dictionary, testing::zlib_compress(text))).value(), text);
    EXPECT_EQ(log.texts(LogLevel::Warn), std::vector<std::string>{"Expected a /DecodeParms dictionary, not 7"});
  }
}

TEST(DecodeStream, FiltersAndParmsAreFollowedThroughReferences) {
  // The resolver holds a chain: 4 0 R is an array holding 3 0 R, which is /FlateDecode. The parms
  // element 6 0 R is a dictionary whose /Columns is 7 0 R, which is 2.
  MapResolver resolver;
  resolver.objects[3] = Object("FlateDecode");
  resolver.objects[4] = Object(Array{IndirectId{3, 0}});
  resolver.objects[6] = Object(Dictionary{{"Predictor", 12}, {"Columns", IndirectId{7, 0}}});
  resolver.objects[7] = Object(2);
  const Dictionary dictionary{{"Filter", IndirectId{4, 0}}, {"DecodeParms", Array{IndirectId{6, 0}}}};
  // With two columns the decoded bytes form two rows. {0,1,2} has type None and gives 1,2, and
  // {2,1,1} has type Up and gives 1+1, 2+1, which is 2,3.
  const Stream stream = memory_stream(dictionary, testing::zlib_compress(Bytes{0, 1, 2, 2, 1, 1}));
  const auto decoded = decode_stream_to_bytes(stream, nullptr, resolver);
  ASSERT_TRUE(decoded.ok()) << decoded.error().text();
  EXPECT_EQ(decoded.value(), (Bytes{1, 2, 2, 3}));
}

TEST(DecodeStream, DecodedDataAboveTheLimitIsInvalidData) {
  const Stream stream = memory_stream(Dictionary{{"Filter", "FlateDecode"}}, testing::zlib_compress(Bytes(5000, 0)));
  // The limit is inclusive: 5000 zero bytes decode under a limit of 5000, and one byte less makes
  // it InvalidData.
  EXPECT_EQ(decode(stream, 5000).value().size(), 5000u);
  const auto bomb = decode(stream, 4999);
  ASSERT_FALSE(bomb.ok());
  EXPECT_EQ(bomb.error().find<support::IoError>()->kind, IoKind::InvalidData);
}

}  // namespace
}  // namespace pdfkiln::cos
