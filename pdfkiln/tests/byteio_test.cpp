/*
 * Tests that BufferedReader keeps its own position apart from the file's read-ahead across seeks
 * and at the end, and that MemoryFile overwrites and extends its bytes.
 */
#include "pdfkiln/src/io/byteio.h"

#include <gtest/gtest.h>

#include <numeric>

namespace pdfkiln {
namespace {

// Byte i holds i modulo 256, as uint8_t wraps, so the expected byte at any offset is that offset
// cast to a byte.
std::vector<std::uint8_t> counting_bytes(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
  return bytes;
}

TEST(BufferedReader, KeepsPositionsInStepWithTheFileAcrossSeeks) {
  MemoryFile file(counting_bytes(20000));
  BufferedReader reader(file, 16);
  std::uint8_t byte = 0;
  ASSERT_TRUE(read_exact(reader, std::span(&byte, 1)).ok());
  EXPECT_EQ(reader.position().value(), 1u);
  EXPECT_EQ(file.position().value(), 16u);  // one buffer read ahead

  ASSERT_TRUE(reader.seek(300).ok());
  ASSERT_TRUE(read_exact(reader, std::span(&byte, 1)).ok());
  EXPECT_EQ(byte, static_cast<std::uint8_t>(300));
  EXPECT_EQ(reader.position().value(), 301u);

  ASSERT_TRUE(reader.seek(19999).ok());
  ASSERT_TRUE(read_exact(reader, std::span(&byte, 1)).ok());
  EXPECT_EQ(byte, static_cast<std::uint8_t>(19999));
  // Past the last byte a read returns 0 rather than an error.
  EXPECT_EQ(reader.read(std::span(&byte, 1)).value(), 0u);

  std::vector<std::uint8_t> large(64);
  ASSERT_TRUE(reader.seek(0).ok());
  // 64 bytes is four buffers of 16, read after a seek back to the start.
  ASSERT_TRUE(read_exact(reader, large).ok());
  EXPECT_EQ(large, counting_bytes(64));
}

TEST(MemoryFile, WritesOverAndBeyondTheEnd) {
  MemoryFile file(counting_bytes(4));
  ASSERT_TRUE(file.seek(2).ok());
  const std::vector<std::uint8_t> bytes = {9, 9, 9};
  ASSERT_TRUE(file.write_all(bytes).ok());
  // Bytes 2 and 3 are overwritten, and the third 9 grows the file from 4 to 5 bytes.
  EXPECT_EQ(file.bytes(), (std::vector<std::uint8_t>{0, 1, 9, 9, 9}));
  EXPECT_EQ(file.seek_end().value(), 5u);
}

}  // namespace
}  // namespace pdfkiln
