/*
 * Checks that every byte value falls into exactly one PDF byte class, and that ParseState gives
 * the same results over four kinds of seekable reader. Each ParseState test loops over
 * reader_kinds and builds a fresh Source for each kind. It runs the state inside an inner block,
 * so the state is destroyed before rest_of reads what is left. Comparing that remainder pins down
 * two things: what the state yields, and where it hands the underlying reader back, which is just
 * past the bytes it consumed plus its one-byte lookahead.
 */
#include "pdfkiln/src/parsestate.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pdfkiln/src/io/byteio.h"
#include "pdfkiln/src/cos/parser.h"
#include "pdfkiln/src/io/fileblocks.h"

namespace pdfkiln {
namespace {

// Walks all 256 byte values: the six whitespace bytes, including NUL, and the ten delimiters are
// checked one by one, and every other byte must be regular.
TEST(ByteClasses, EveryByteIsWhitespaceADelimiterOrRegular) {
  // The explicit length of 6 is needed because the leading NUL would otherwise end the literal at
  // once and leave the string empty.
  const std::string whitespace("\0\t\n\f\r ", 6);
  const std::string delimiters = "%()/<>[]{}";
  for (int value = 0; value < 256; ++value) {
    const auto byte = static_cast<std::uint8_t>(value);
    const bool white = whitespace.find(static_cast<char>(byte)) != std::string::npos;
    const bool delimiter = delimiters.find(static_cast<char>(byte)) != std::string::npos;
    EXPECT_EQ(is_pdf_whitespace(byte), white) << value;
    EXPECT_EQ(is_pdf_delimiter(byte), delimiter) << value;
    EXPECT_EQ(is_pdf_regular(byte), !white && !delimiter) << value;
  }
}

// Delivers one byte per read and holds none, as a decode stage may: the parse then goes
// byte by byte through read(), and where that leaves the reader is where every other
// reader must stand too.
class OneByteReader final : public SeekReader {
 public:
  // Holds only a reference, so the inner reader must outlive this wrapper.
  explicit OneByteReader(SeekReader& inner) : inner_(inner) {}
  // A non-empty request is cut to a single byte and an empty one stays empty; whatever count or
  // error the inner reader gives is passed through unchanged.
  support::IoResult<std::size_t> read(std::span<std::uint8_t> out) override {
    return inner_.read(out.first(std::min<std::size_t>(out.size(), 1)));
  }
  support::IoResult<void> seek(std::uint64_t offset) override { return inner_.seek(offset); }
  support::IoResult<std::uint64_t> position() override { return inner_.position(); }

 private:
  SeekReader& inner_;
};

// A file in memory and one kind of reader over it.
struct Source {
  // The text is copied byte for byte into the in-memory file; reader stays empty until source_over
  // sets it, because the makers need the finished Source.
  explicit Source(const std::string& text) : file(std::vector<std::uint8_t>(text.begin(), text.end())) {}
  MemoryFile file;
  // Used only by the file-blocks reader kind.
  FileBlocks blocks;
  std::unique_ptr<SeekReader> reader;
};

struct ReaderKind {
  std::string name;
  std::function<std::unique_ptr<SeekReader>(Source&)> make;
};

// Each maker captures members of the Source it is given, so that Source must stay at one address
// for as long as the reader lives.
std::vector<ReaderKind> reader_kinds() {
  return {
      {"one byte per read", [](Source& s) { return std::make_unique<OneByteReader>(s.file); }},
      {"slice", [](Source& s) { return std::make_unique<SliceReader>(std::span(s.file.bytes())); }},
      // A buffer of five bytes, so that every token crosses its edge.
      {"buffered", [](Source& s) { return std::make_unique<BufferedReader>(s.file, 5); }},
      {"file blocks", [](Source& s) { return std::make_unique<BlockReader>(s.file, s.blocks); }},
  };
}

// Heap allocation keeps file and blocks at fixed addresses while the returned pointer is moved
// around, and the reader points into them.
std::unique_ptr<Source> source_over(const std::string& text, const ReaderKind& kind) {
  auto source = std::make_unique<Source>(text);
  source->reader = kind.make(*source);
  return source;
}

// Reads one byte at a time until a read returns anything but one byte, so end of input ends the
// string.
std::string rest_of(Reader& reader) {
  std::string rest;
  std::uint8_t byte = 0;
  while (reader.read(std::span(&byte, 1)).value() == 1) rest += static_cast<char>(byte);
  return rest;
}

// The object lies across the edge of the first file block.
const std::string kObjectText = std::string(FileBlocks::kBlockSize - 9, ' ') +
                                "12 0 obj\n<< /Kids [1 0 R 2 0 R] /Title (a\\)b) >>\nendobj\n% after";

TEST(ParseState, EveryReaderStandsWhereAByteByByteParseLeavesIt) {
  for (const ReaderKind& kind : reader_kinds()) {
    SCOPED_TRACE(kind.name);
    const auto source = source_over(kObjectText, kind);
    // This lands 11 spaces before the object; skipping must then move exactly to kBlockSize minus
    // 9.
    ASSERT_TRUE(source->reader->seek(FileBlocks::kBlockSize - 20).ok());
    {
      // Starting from the reader's current position makes position() report absolute file offsets,
      // which the next check relies on.
      ParseState state = ParseState::at_current_position(*source->reader, "test");
      state.skip_whitespace_and_comments();
      EXPECT_EQ(state.position(), FileBlocks::kBlockSize - 9);
      const auto parsed = cos::parse_indirect_object(state);
      ASSERT_TRUE(parsed.ok());
      EXPECT_EQ(parsed.value().id, (cos::IndirectId{12, 0}));
      // The source holds (a\)b), whose escaped parenthesis decodes to the three bytes a)b.
      const std::string title = "a)b";
      const cos::Object expected(cos::Dictionary{
          {"Kids", cos::Array{cos::Object(cos::IndirectId{1, 0}), cos::Object(cos::IndirectId{2, 0})}},
          {"Title", cos::Object::parens_string(cos::Bytes(title.begin(), title.end()))}});
      EXPECT_EQ(parsed.value().object, expected);
    }
    // "endobj" and the line end after it were read as the lookahead.
    EXPECT_EQ(rest_of(*source->reader), "% after");
  }
}

TEST(ParseState, RawBytesComeInOrderAcrossBufferEdges) {
  for (const ReaderKind& kind : reader_kinds()) {
    SCOPED_TRACE(kind.name);
    const auto source = source_over("abc0123456789xyz", kind);
    {
      ParseState state(*source->reader, "test");
      // Consumes "abc" one byte at a time.
      for (int i = 0; i < 3; ++i) state.skip_next();
      std::vector<std::uint8_t> raw(10);
      // The ten digits cross the five-byte buffer edges of the buffered kind twice.
      ASSERT_TRUE(state.read_raw(raw).ok());
      EXPECT_EQ(std::string(raw.begin(), raw.end()), "0123456789");
      EXPECT_EQ(state.peek(), 'x');
      // 3 skipped plus 10 raw bytes gives 13; peek does not advance.
      EXPECT_EQ(state.position(), 13u);
      // Consumes 'x', so 'y' becomes the held lookahead and the reader hands back only "z".
      state.read_next();
    }
    EXPECT_EQ(rest_of(*source->reader), "z");
  }
}

TEST(ParseState, AMovedStateHandsItsBytesBackOnce) {
  for (const ReaderKind& kind : reader_kinds()) {
    SCOPED_TRACE(kind.name);
    const auto source = source_over("one two three", kind);
    {
      ParseState first(*source->reader, "test");
      // Consumes "one ".
      for (int i = 0; i < 4; ++i) first.skip_next();
      // Both states are destroyed at the end of the block. The expected remainder holds only if
      // the moved-from first no longer acts on the reader.
      ParseState second(std::move(first));
      second.skip_next();
      EXPECT_EQ(second.peek(), 'w');
    }
    // Five bytes consumed plus the peeked 'w' leave "o three".
    EXPECT_EQ(rest_of(*source->reader), "o three");
  }
}

}  // namespace
}  // namespace pdfkiln
