/*
 * Tests the block cache that sits between a seekable file and its readers. Each BlockReader reads
 * through a FileBlocks that outlives it, and every result is compared with a plain slice of the
 * same bytes. The helpers build a patterned byte vector, read through a reader until a request is
 * filled or the file ends, and cut the expected bytes short at the file's end. The cases check the
 * bytes returned for reads at any offset and length, that nearby reads cost a single read of the
 * file, and that ReadWriteSeekBox drops its cached blocks once a taker that may write has had the
 * file.
 */
#include "pdfkiln/src/io/fileblocks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdfkiln/src/cos/readwriteseek.h"
#include "pdfkiln/tests/test_doubles.h"

namespace pdfkiln {
namespace {

using testing::CountingFile;

std::vector<std::uint8_t> numbered_bytes(std::size_t length) {
  std::vector<std::uint8_t> bytes(length);
  // Each byte is i*7 plus i/251, kept to 8 bits, so the pattern does not repeat every 256 bytes
  // and a read from the wrong offset shows. For example, i=300 gives (2100 + 1) mod 256 = 53.
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return bytes;
}

std::vector<std::uint8_t> read_at(SeekReader& reader, std::uint64_t offset, std::size_t length) {
  EXPECT_TRUE(reader.seek(offset).ok());
  std::vector<std::uint8_t> out(length);
  std::size_t filled = 0;
  // A single read may return fewer bytes than asked, so the loop keeps reading. A count of 0 means
  // end of file, and the result is then shorter than length.
  while (filled < length) {
    const std::size_t count = reader.read(std::span(out).subspan(filled)).value();
    if (count == 0) break;
    filled += count;
  }
  out.resize(filled);
  return out;
}

std::vector<std::uint8_t> slice(const std::vector<std::uint8_t>& bytes, std::uint64_t offset, std::size_t length) {
  // An offset at or past the end expects nothing, which matches what read_at returns there.
  if (offset >= bytes.size()) return {};
  const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(offset);
  return {begin, begin + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(length, bytes.size() - offset))};
}

TEST(BlockReader, GivesTheFilesBytesWhereverAReadStartsAndEnds) {
  constexpr std::size_t kBlock = FileBlocks::kBlockSize;
  const std::vector<std::uint8_t> bytes = numbered_bytes(20 * kBlock + 123);
  struct Read {
    std::uint64_t offset;
    std::size_t length;
  };
  const Read reads[] = {
      {0, 1},
      {kBlock - 3, 10},                 // across a block edge
      {5 * kBlock + 17, 3 * kBlock},    // larger than a block, not cached
      {5 * kBlock + 20, 40},            // inside what the large read passed over
      {bytes.size() - 50, 200},         // runs into the end
      {bytes.size(), 10},               // at the end
      {bytes.size() + kBlock * 3, 10},  // past it
      {19 * kBlock - 1, 2},
      {0, bytes.size()},  // everything
  };
  MemoryFile file(bytes);
  FileBlocks blocks;
  // Many passes, so that the blocks are evicted and refilled in every order.
  for (int pass = 0; pass < 3; ++pass) {
    for (const Read& read : reads) {
      // A new reader for each read shares the same FileBlocks, so blocks cached by earlier readers
      // are reused or evicted across readers.
      BlockReader reader(file, blocks);
      EXPECT_EQ(read_at(reader, read.offset, read.length), slice(bytes, read.offset, read.length))
          << "offset " << read.offset << " length " << read.length;
    }
    // A step of half a block plus 11 moves each start to a different place relative to the block
    // edges.
    for (std::uint64_t offset = 0; offset < bytes.size(); offset += kBlock / 2 + 11) {
      BlockReader reader(file, blocks);
      EXPECT_EQ(read_at(reader, offset, 64), slice(bytes, offset, 64)) << offset;
    }
  }
}

TEST(BlockReader, ObjectsCloseTogetherCostOneReadOfTheFile) {
  // The file is exactly one block long, so every read below falls inside that one block.
  CountingFile file(numbered_bytes(FileBlocks::kBlockSize));
  FileBlocks blocks;
  for (std::uint64_t offset = 0; offset < 10000; offset += 100) {
    BlockReader reader(file, blocks);
    ASSERT_EQ(read_at(reader, offset, 80).size(), 80u);
  }
  // Only the first reader fetches the block from the file; each of the other 99 is served from the
  // shared FileBlocks.
  EXPECT_EQ(*file.reads, 1);
}

TEST(ReadWriteSeekBox, ATakerThatMayWriteDropsTheSharedBlocks) {
  auto file = std::make_unique<MemoryFile>(std::vector<std::uint8_t>{'o', 'l', 'd'});
  cos::ReadWriteSeekBox box(std::move(file));
  {
    cos::ReadWriteSeekBox::ReadLoan loan(box, "first read");
    EXPECT_EQ(read_at(loan.reader(), 0, 3), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
  }
  {
    cos::ReadWriteSeekBox::Loan loan(box, "writer");
    ASSERT_TRUE(loan.file().seek(0).ok());
    const std::uint8_t changed[] = {'n', 'e', 'w', '!'};
    ASSERT_TRUE(loan.file().write_all(changed).ok());
  }
  cos::ReadWriteSeekBox::ReadLoan loan(box, "second read");
  // Ten bytes are asked and four come back. A stale three-byte cached block would have given the
  // old content, so the writer's loan must have dropped it.
  EXPECT_EQ(read_at(loan.reader(), 0, 10), (std::vector<std::uint8_t>{'n', 'e', 'w', '!'}));
}

}  // namespace
}  // namespace pdfkiln
