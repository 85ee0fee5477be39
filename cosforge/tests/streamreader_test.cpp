/*
 * Tests StreamReaderFactory, whose readers return the bytes of a window (offset and length) of a
 * std::istream. The tests cover reading a window and restoring the stream position, interleaving
 * readers on one stream, turning a failing stream into StreamReaderError, and asserting on a null
 * stream or a wrapping window. The last test duplicates a stream whose bytes come from such a
 * factory.
 */
#include "cosforge/src/streamreader.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cosforge/src/errors.h"
#include "cosforge/tests/doc_fixture.h"

namespace Cos {
namespace {

// Reads in blocks of the given size until Read returns 0, keeping only the bytes each call
// reports.
std::string ReadAll(Reader& reader, std::size_t block) {
  std::string bytes;
  std::string buffer(block, '\0');
  for (std::size_t got; (got = reader.Read(buffer.data(), block)) > 0;) bytes.append(buffer, 0, got);
  return bytes;
}

TEST(StreamReader, ReadsItsWindowAndLeavesThePosition) {
  std::istringstream file("0123456789");
  file.seekg(7);
  // The window starts at offset 2 and is 5 bytes long, so it reads "23456". The stream's earlier
  // position of 7 is restored afterwards.
  const StreamReaderFactory factory(&file, 2, 5);
  const std::unique_ptr<Reader> reader = factory.CreateReader();
  EXPECT_EQ(ReadAll(*reader, 3), "23456");
  EXPECT_EQ(file.tellg(), 7);
  EXPECT_EQ(ReadAll(*StreamReaderFactory(&file, 4, 0).CreateReader(), 8), "");
  // The window covers bytes 8 to 12, but the data ends at 10, so only "89" is read.
  EXPECT_EQ(ReadAll(*StreamReaderFactory(&file, 8, 5).CreateReader(), 8), "89");  // the file ends first
}

TEST(StreamReader, ReadersOnOneStreamTakeTurns) {
  std::istringstream file("abcdefghij");
  const std::unique_ptr<Reader> first = StreamReaderFactory(&file, 0, 4).CreateReader();
  const std::unique_ptr<Reader> second = StreamReaderFactory(&file, 6, 4).CreateReader();
  char buffer[2];
  std::string a, b;
  // Each reader keeps its own place in the shared stream, so the interleaved reads stay apart.
  // Four bytes in 2-byte reads take two turns, and the third turn adds nothing.
  for (int turn = 0; turn < 3; ++turn) {
    a.append(buffer, first->Read(buffer, 2));
    b.append(buffer, second->Read(buffer, 2));
  }
  EXPECT_EQ(a, "abcd");
  EXPECT_EQ(b, "ghij");
}

// A file whose every read fails.
class BrokenBuffer : public std::streambuf {
 protected:
  // Seeking reports success and only reading throws, so the failure comes from Read, not from
  // positioning.
  int_type underflow() override { throw std::runtime_error("device gone"); }
  pos_type seekoff(off_type, std::ios::seekdir, std::ios::openmode) override { return 0; }
  pos_type seekpos(pos_type, std::ios::openmode) override { return 0; }
};

TEST(StreamReader, ABrokenFileIsAnError) {
  BrokenBuffer buffer;
  std::istream file(&buffer);
  const std::unique_ptr<Reader> reader = StreamReaderFactory(&file, 0, 4).CreateReader();
  char bytes[4];
  EXPECT_EQ(testing::ThrownText<StreamReaderError>([&] { reader->Read(bytes, 4); }),
            "There was an error while reading the stream.");
}

TEST(StreamReaderDeathTest, FactoryNeedsAStreamAndAWindow) {
  EXPECT_DEATH(StreamReaderFactory(nullptr, 0, 1).CreateReader(),
               "^Assertion failed in streamreader.cpp, line [0-9]+:\npstream\n$");
  std::istringstream file("x");
  // Offset 10 plus the largest length wraps around, which leaves the end below the offset.
  EXPECT_DEATH(StreamReaderFactory(&file, 10, ~std::uint64_t{0}).CreateReader(),
               "^Assertion failed in streamreader.cpp, line [0-9]+:\nm_nOffsetEnd >= m_nOffset\n$");
}

class FileStreamCloneTest : public testing::DocTest {};

TEST_F(FileStreamCloneTest, AFileBackedStreamClonesIntoANewIndirectObject) {
  std::istringstream file("....PAYLOAD....");
  const RefCPtr<Obj> dict = Dict();
  dict->Set("Length", Int(7));
  const RefCPtr<Obj> stream(new Stream(*doc, dict));
  // The stream's bytes come from offsets 4 to 10 of the file, which spell PAYLOAD.
  stream->SetReaderFactory(std::make_unique<StreamReaderFactory>(&file, 4, 7));
  // The duplicate is a new indirect stream, number 2, whose dictionary equals the original's but
  // is a separate object. It reads the same bytes.
  const RefCPtr<Obj> copy = stream->Duplicate();
  EXPECT_EQ(copy->DumpText(), "2 0 R");
  EXPECT_TRUE(copy->IsStream());
  EXPECT_TRUE(copy->Deref()->IsDirty());
  EXPECT_EQ(copy->GetDict()->Compare(*dict), 0);
  EXPECT_NE(copy->GetDict(), dict);
  EXPECT_EQ(ReadAll(*copy->GetReaderFactory().CreateReader(), 4), "PAYLOAD");
}

}  // namespace
}  // namespace Cos
