// The decode stages one by one, over bytes in memory.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <numeric>
#include <random>

#include "pdfkiln/src/cos/filters/ascii85filter.h"
#include "pdfkiln/src/cos/filters/flatefilter.h"
#include "pdfkiln/src/cos/filters/hexfilter.h"
#include "pdfkiln/src/cos/filters/lzwfilter.h"
#include "pdfkiln/src/cos/filters/predictor.h"
#include "test_support/filter_fixtures.h"
#include "support/src/log.h"

namespace pdfkiln::cos {
namespace {

using support::LogCapture;
using support::LogLevel;
using testing::bytes_of;

// Everything a stage delivers, read `chunk` bytes at a time, and the error that ended it.
struct Drained {
  Bytes data;
  std::optional<support::IoError> error;
};

// Reads until a stage returns 0 or fails, keeping everything delivered before a failure. The small
// default chunk makes a stage handle many short reads that split its internal units.
Drained drain(Reader& stage, std::size_t chunk = 7) {
  Drained result;
  std::vector<std::uint8_t> buffer(chunk);
  for (;;) {
    auto count = stage.read(buffer);
    if (!count.ok()) {
      result.error = std::move(count).error();
      return result;
    }
    if (count.value() == 0) return result;
    result.data.insert(result.data.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(count.value()));
  }
}

Bytes sample_text(std::size_t size) {
  // A fixed seed gives the same text on every run, and the repeated words make it compress well.
  std::mt19937 random(7);
  const std::string words[] = {"Bates ", "number ", "page ", "exhibit ", "0001 ", "\n", "obj ", "<< /Type >> "};
  Bytes out;
  while (out.size() < size) {
    const std::string& word = words[random() % std::size(words)];
    out.insert(out.end(), word.begin(), word.end());
  }
  // The last word is cut so that the size is exact.
  out.resize(size);
  return out;
}

TEST(FlateFilter, InflatesWholeData) {
  const Bytes data = sample_text(100000);
  const Bytes compressed = testing::zlib_compress(data);
  SliceReader raw(compressed);
  auto flate = FlateFilter::create(raw);
  ASSERT_TRUE(flate.ok());
  const Drained out = drain(*flate.value(), 4096);
  EXPECT_FALSE(out.error);
  EXPECT_EQ(out.data, data);
}

TEST(FlateFilter, DataCutInTheMiddleDeliversThePrefixAndLogsOnce) {
  const Bytes data = sample_text(50000);
  Bytes compressed = testing::zlib_compress(data);
  // Halving cuts the compressed data inside the deflate body, well before the end.
  compressed.resize(compressed.size() / 2);
  SliceReader raw(compressed);
  LogCapture log;
  auto flate = FlateFilter::create(raw);
  ASSERT_TRUE(flate.ok());
  const Drained out = drain(*flate.value(), 1000);
  // A filter made without a CutFlateData setting ends quietly on a cut, as in the EndsQuietly case
  // below, and reports it only through the log.
  EXPECT_FALSE(out.error);
  ASSERT_GT(out.data.size(), 1000u);
  EXPECT_TRUE(std::equal(out.data.begin(), out.data.end(), data.begin()));
  std::array<std::uint8_t, 16> more{};
  // Reading again after the end still gives 0, and the two checks below show that the cut is
  // logged only once.
  EXPECT_EQ(flate.value()->read(more).value(), 0u);
  EXPECT_EQ(log.texts(LogLevel::Error), std::vector<std::string>{"Unexpected end of stream in flate filter."});
  ASSERT_EQ(log.records().size(), 1u);
  EXPECT_EQ(log.records()[0].target, "pdfkiln::cos::flatefilter");
}

TEST(FlateFilter, BadHeaderOrChecksumFails) {
  const Bytes empty;
  SliceReader empty_reader(empty);
  // Empty input is refused when the filter is created, not on the first read.
  EXPECT_FALSE(FlateFilter::create(empty_reader).ok());

  const Bytes not_zlib = bytes_of("hello world");
  SliceReader not_zlib_reader(not_zlib);
  const auto refused = FlateFilter::create(not_zlib_reader);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind, support::IoKind::InvalidData);

  Bytes compressed = testing::zlib_compress(bytes_of("some text that is long enough"));
  // The header still parses, so creating the filter succeeds. The bad checksum shows only after
  // the whole body has inflated.
  compressed.back() ^= 0xff;  // the Adler-32 trailer
  SliceReader damaged(compressed);
  auto flate = FlateFilter::create(damaged);
  ASSERT_TRUE(flate.ok());
  const Drained out = drain(*flate.value());
  ASSERT_TRUE(out.error);
  EXPECT_EQ(out.error->kind, support::IoKind::InvalidData);
  // All of the text arrives before the read that fails on the checksum.
  EXPECT_EQ(out.data, bytes_of("some text that is long enough"));
}

// zlib data with its last bytes gone: a reader that must know the data to its end is
// told of a cut inside the deflate data, after the bytes before it, and not of a
// missing checksum alone; the quiet reading ends either without a failure.
struct CutEnd {
  const char* name;
  // The number of bytes removed from the end of the zlib data.
  std::size_t bytes_gone;  // SIZE_MAX: half the data
  bool cut_inside_deflate_data;
};

class FlateCutEnd : public ::testing::TestWithParam<CutEnd> {};

TEST_P(FlateCutEnd, FailsOnlyWhereTheDeflateDataIsCut) {
  const Bytes data = sample_text(50000);
  Bytes compressed = testing::zlib_compress(data);
  // With SIZE_MAX, a 1000-byte stream loses 500 bytes; any other value is removed as given.
  const std::size_t gone = GetParam().bytes_gone == SIZE_MAX ? compressed.size() / 2 : GetParam().bytes_gone;
  compressed.resize(compressed.size() - gone);
  // Each cut is read in both modes, so every row checks both the quiet and the failing behaviour.
  for (const CutFlateData cut : {CutFlateData::EndsQuietly, CutFlateData::Fails}) {
    SliceReader raw(compressed);
    auto flate = FlateFilter::create(raw, cut);
    ASSERT_TRUE(flate.ok());
    const Drained out = drain(*flate.value(), 1000);
    // A failure is expected only when failing was asked for and the cut reaches the deflate data.
    // The rows that remove 0 to 4 bytes touch only the 4-byte Adler-32 trailer.
    const bool fails = cut == CutFlateData::Fails && GetParam().cut_inside_deflate_data;
    ASSERT_EQ(out.error.has_value(), fails);
    if (fails) {
      EXPECT_EQ(out.error->kind, support::IoKind::InvalidData);
    }
    // Whatever came before the cut arrives, and before any failure.
    ASSERT_LE(out.data.size(), data.size());
    EXPECT_TRUE(std::equal(out.data.begin(), out.data.end(), data.begin()));
    // Removing only trailer bytes still leaves the whole deflate body, so all of the data must
    // arrive.
    if (!GetParam().cut_inside_deflate_data) {
      EXPECT_EQ(out.data, data);
    }
  }
}

// The name generator gives each instance its row's name in place of an index.
INSTANTIATE_TEST_SUITE_P(Cuts, FlateCutEnd,
                         ::testing::Values(CutEnd{"whole", 0, false}, CutEnd{"checksum_gone", 4, false},
                                           CutEnd{"three_checksum_bytes_gone", 3, false},
                                           CutEnd{"one_checksum_byte_gone", 1, false},
                                           CutEnd{"last_block_cut", 5, true}, CutEnd{"cut_in_half", SIZE_MAX, true}),
                         [](const ::testing::TestParamInfo<CutEnd>& row) { return std::string(row.param.name); });

Drained lzw(const Bytes& encoded, bool early_change, std::size_t chunk = 7) {
  SliceReader raw(encoded);
  // early_change picks the code widths the filter reads, so it must match the encoder's setting.
  LzwFilter filter(raw, early_change);
  return drain(filter, chunk);
}

TEST(LzwFilter, DecodesTheExampleOfThePdfReference) {
  const Bytes encoded = {0x80, 0x0B, 0x60, 0x50, 0x22, 0x0C, 0x0C, 0x85, 0x01};
  const Drained out = lzw(encoded, true);
  EXPECT_FALSE(out.error);
  EXPECT_EQ(out.data, (Bytes{45, 45, 45, 45, 45, 65, 45, 45, 45, 66}));
}

TEST(LzwFilter, DecodesBothEarlyChangeSettingsThroughEveryCodeWidth) {
  // Long enough to pass 10, 11 and 12 bit codes and to fill and clear the table.
  const Bytes data = sample_text(200000);
  for (const bool early : {true, false}) {
    SCOPED_TRACE(early);
    // The encoder is a test helper that takes the same early-change flag as the filter.
    const Bytes encoded = testing::lzw_encode(data, early);
    const Drained out = lzw(encoded, early, 1000);
    EXPECT_FALSE(out.error);
    EXPECT_EQ(out.data, data);
    // The other setting reads the codes at the wrong widths.
    EXPECT_NE(lzw(encoded, !early, 1000).data, data);
  }
}

// A one-page PDF whose object 4 holds `data` under LZWDecode.
Bytes pdf_with_lzw_stream(const Bytes& data, bool early_change) {
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  // Each object takes its number from the count of recorded offsets, so the first is 1 0 obj. Its
  // offset is recorded before its text is appended.
  const auto object = [&](const std::string& body) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  };
  object("<< /Type /Catalog /Pages 2 0 R >>");
  object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>");
  // Length is the size of the encoded bytes, which are placed in the stream as they are.
  object("<< /Length " + std::to_string(data.size()) + " /Filter /LZWDecode /DecodeParms << /EarlyChange " +
         (early_change ? "1" : "0") + " >> >>\nstream\n" + std::string(data.begin(), data.end()) + "\nendstream");
  // The xref table's own offset is taken before the table is written, so that startxref points at
  // it.
  const std::size_t xref = pdf.size();
  // Five entries: the free entry 0 and objects 1 to 4.
  pdf += "xref\n0 5\n0000000000 65535 f \n";
  // Each entry is a 10-digit offset padded with zeros, generation 00000 and n. This is the fixed
  // 20-byte entry layout, which ends in a space and a newline.
  for (const std::size_t offset : offsets) pdf += fmt::format("{:010} 00000 n \n", offset);
  pdf += "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return bytes_of(pdf);
}

TEST(LzwFilter, AgreesWithQpdfOnBothEarlyChangeSettings) {
  const Bytes data = sample_text(60000);
  for (const bool early : {true, false}) {
    SCOPED_TRACE(early);
    const Bytes encoded = testing::lzw_encode(data, early);
    const std::string path = ::testing::TempDir() + "lzw-cross-check.pdf";
    testing::write_file(path, pdf_with_lzw_stream(encoded, early));
    // Needs qpdf on the PATH. It prints object 4's stream after decoding, and the path is
    // single-quoted for the shell.
    const std::string by_qpdf = testing::run("qpdf --show-object=4 --filtered-stream-data '" + path + "'");
    EXPECT_EQ(bytes_of(by_qpdf), data);
    // Both decoders must give the original text, so the filter agrees with qpdf on each
    // early-change setting.
    EXPECT_EQ(lzw(encoded, early, 1000).data, data);
  }
}

TEST(LzwFilter, CodeBeyondTheTableIsInvalidInput) {
  // Clear, then code 300 at 9 bits while the next free code is 258.
  const Bytes encoded = {0x80, 0x4B, 0x00};
  const Drained out = lzw(encoded, true);
  ASSERT_TRUE(out.error);
  // Code errors in LZW are InvalidInput, while flate reports InvalidData.
  EXPECT_EQ(out.error->kind, support::IoKind::InvalidInput);
}

struct TextCase {
  const char* name;
  std::string input;
  Bytes expected;
};

TEST(Ascii85Filter, DecodesTheCasesOfTheFormat) {
  // One input has an explicit length of 26 so that its embedded NUL stays part of the string,
  // which a bare literal would end at.
  const std::vector<TextCase> cases = {
      {"plain with end marker", "87cURD_*#TDfTZ)+T~>", bytes_of("Hello, world!")},
      {"white space of every kind", std::string("87cU\0RD_\t*#\nTD\ffT\rZ)+ T~>", 26), bytes_of("Hello, world!")},
      {"z between groups", "z@:E_W~>", bytes_of(std::string("\0\0\0\0abcd", 8))},
      {"z inside a group", "@:zE_W~>", bytes_of(std::string("\0\0\0\0abcd", 8))},
      {"final group of two", "@/~>", Bytes{'a'}},
      {"final group of one gives nothing", "@:E_W@~>", bytes_of("abcd")},
      {"no end marker", "@:E_W", bytes_of("abcd")},
      {"nothing after the marker", "@:E_W~>@:E_W", bytes_of("abcd")},
      {"group above 2^32-1 wraps", "uuuuu", Bytes{0x08, 0x78, 0x0E, 0xC4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes input = bytes_of(c.input);
    SliceReader raw(input);
    Ascii85Filter filter(raw);
    // Three-byte chunks split the four-byte output groups across reads.
    const Drained out = drain(filter, 3);
    EXPECT_FALSE(out.error);
    EXPECT_EQ(out.data, c.expected);
  }
}

TEST(Ascii85Filter, InvalidCharacterFailsAfterTheBytesBeforeIt) {
  // The message shows the bad byte as a character and then its hex value. A byte above 0x7f is
  // printed as a two-byte sequence.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"@:E_Wv", "Invalid character in ASCII85 stream: v (0x76)"},
      {"@:E_W\xe9", "Invalid character in ASCII85 stream: \xc3\xa9 (0xe9)"},
  };
  for (const auto& [input, text] : cases) {
    const Bytes bytes = bytes_of(input);
    SliceReader raw(bytes);
    Ascii85Filter filter(raw);
    const Drained out = drain(filter, 64);
    // The complete group before the bad character is delivered before the failure.
    EXPECT_EQ(out.data, bytes_of("abcd"));
    ASSERT_TRUE(out.error);
    EXPECT_EQ(out.error->kind, support::IoKind::InvalidInput);
    EXPECT_EQ(out.error->message, text);
  }
}

TEST(HexFilter, DecodesTheCasesOfTheFormat) {
  // A lone final hex digit is taken as the high half of a byte with a low half of 0, so 4 gives
  // 0x40.
  const std::vector<TextCase> cases = {
      {"digits with blanks and both cases", "48 65 6C6c6F>", bytes_of("Hello")},
      {"odd count completes with 0", "4", Bytes{0x40}},
      {"odd count before the marker", "414>", Bytes{0x41, 0x40}},
      {"nothing after the marker", "41>42", Bytes{0x41}},
      {"white space of every kind", std::string("4\0\t\n\f\r 1", 8), Bytes{0x41}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes input = bytes_of(c.input);
    SliceReader raw(input);
    HexFilter filter(raw);
    LogCapture log;
    // Two-byte chunks end reads in the middle of a case's output.
    EXPECT_EQ(drain(filter, 2).data, c.expected);
    std::array<std::uint8_t, 4> more{};
    // After the end marker or the end of input, further reads stay at 0.
    EXPECT_EQ(filter.read(more).value(), 0u);
    EXPECT_TRUE(log.records().empty());
  }
}

TEST(HexFilter, BadCharacterIsLoggedAndSkipped) {
  const Bytes input = bytes_of("4G1>");
  SliceReader raw(input);
  HexFilter filter(raw);
  LogCapture log;
  // G is skipped and logged as its character code 71. The 4 and the 1 around it still pair up into
  // 0x41.
  EXPECT_EQ(drain(filter).data, Bytes{0x41});
  EXPECT_EQ(log.texts(LogLevel::Warn), std::vector<std::string>{"Bad character found in ASCIIHexDecode stream: 71"});
  EXPECT_EQ(log.records().at(0).target, "pdfkiln::cos::hexfilter");
}

// The first bad character is told by itself, all the others in one count at the end.
TEST(HexFilter, ManyBadCharactersAreCountedInOneWarning) {
  // One G and 100000 x's make 100001 bad characters: the G gets its own warning and the other
  // 100000 are counted in the second.
  const Bytes input = bytes_of("4G" + std::string(100000, 'x') + "1>");
  SliceReader raw(input);
  HexFilter filter(raw);
  LogCapture log;
  EXPECT_EQ(drain(filter).data, Bytes{0x41});
  EXPECT_EQ(log.texts(LogLevel::Warn),
            (std::vector<std::string>{"Bad character found in ASCIIHexDecode stream: 71",
                                      "100000 more bad characters found in ASCIIHexDecode stream"}));
}

TEST(PngPredictor, DecodesNoneSubAndUpRows) {
  // Rows of three columns: None, Sub, Up; the first row sees a zero row above it.
  const Bytes input = {0, 1, 2, 3, 1, 1, 1, 1, 2, 10, 10, 250, 2, 1};
  SliceReader raw(input);
  // Each row has three data columns after one tag byte.
  PngPredictor predictor(raw, 3);
  const Drained out = drain(predictor, 2);
  EXPECT_FALSE(out.error);
  // The last row is cut after one byte and is delivered as far as it goes.
  EXPECT_EQ(out.data, (Bytes{1, 2, 3, 1, 2, 3, 11, 12, 253, 12}));
}

TEST(PngPredictor, AverageAndPaethFailWithALogLine) {
  // Row one is tag 2 (Up) over the zero row, so its byte 5 stays 5. Row two has tag 4, Paeth in
  // the PNG filter types, which fails.
  const Bytes input = {2, 5, 4, 1};
  SliceReader raw(input);
  PngPredictor predictor(raw, 1);
  LogCapture log;
  const Drained out = drain(predictor);
  EXPECT_EQ(out.data, Bytes{5});
  ASSERT_TRUE(out.error);
  // An unsupported predictor is reported as Other, after the rows before it have been delivered.
  EXPECT_EQ(out.error->kind, support::IoKind::Other);
  EXPECT_EQ(log.texts(LogLevel::Error), std::vector<std::string>{"unimplemented PNG decoder 4"});
  EXPECT_EQ(log.records().at(0).target, "pdfkiln::cos::predictor");
}

}  // namespace
}  // namespace pdfkiln::cos
