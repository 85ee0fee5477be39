#include "pdfkiln/src/byteio.h"

#include <gtest/gtest.h>

#include <numeric>

namespace pdfkiln {
namespace {

std::vector<std::uint8_t> counting_bytes(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
  return bytes;
}

TEST(BufferedReader, KeepsPositionsInStepWithTheFileAcrossSeeks) {
  MemoryFile file(counting_bytes(20000));
  BufferedReader reader(file, 16);
  std::uint8_t byte = 0;
  ASSERT_TRUE(reader.read_exact(std::span(&byte, 1)).ok());
  EXPECT_EQ(reader.position().value(), 1u);
  EXPECT_EQ(file.position().value(), 16u);  // one buffer read ahead

  EXPECT_EQ(reader.seek(SeekFrom::Current, 299).value(), 300u);
  ASSERT_TRUE(reader.read_exact(std::span(&byte, 1)).ok());
  EXPECT_EQ(byte, static_cast<std::uint8_t>(300));

  EXPECT_EQ(reader.seek(SeekFrom::End, -1).value(), 19999u);
  ASSERT_TRUE(reader.read_exact(std::span(&byte, 1)).ok());
  EXPECT_EQ(byte, static_cast<std::uint8_t>(19999));
  EXPECT_EQ(reader.read(std::span(&byte, 1)).value(), 0u);

  std::vector<std::uint8_t> large(64);
  ASSERT_TRUE(reader.seek_to(0).ok());
  ASSERT_TRUE(reader.read_exact(large).ok());
  EXPECT_EQ(large, std::vector<std::uint8_t>(counting_bytes(64)));
}

TEST(SeekableReader, RefusesOffsetsBeyondTheSignedRange) {
  MemoryFile file(counting_bytes(10));
  const auto far = file.seek_to(std::uint64_t{1} << 63);
  ASSERT_FALSE(far.ok());
  EXPECT_EQ(far.error().kind, support::IoKind::InvalidInput);
  EXPECT_FALSE(file.seek(SeekFrom::Current, -1).ok());
  EXPECT_FALSE(file.seek(SeekFrom::End, std::numeric_limits<std::int64_t>::max()).ok());
}

TEST(MemoryFile, WritesOverAndBeyondTheEnd) {
  MemoryFile file(counting_bytes(4));
  ASSERT_TRUE(file.seek_to(2).ok());
  const std::vector<std::uint8_t> bytes = {9, 9, 9};
  ASSERT_TRUE(file.write_all(bytes).ok());
  EXPECT_EQ(file.bytes(), (std::vector<std::uint8_t>{0, 1, 9, 9, 9}));
}

TEST(ByteReader, ReadExactReportsAnEarlyEnd) {
  MemoryReader reader{std::span<const std::uint8_t>()};
  std::uint8_t byte = 0;
  const auto read = reader.read_exact(std::span(&byte, 1));
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().kind, support::IoKind::UnexpectedEof);
}

}  // namespace
}  // namespace pdfkiln
