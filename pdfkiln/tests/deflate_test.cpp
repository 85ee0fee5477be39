#include "pdfkiln/src/cos/deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace pdfkiln::cos {
namespace {

std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

// What the update held before the compressor was kept: one compress2 per input.
std::vector<std::uint8_t> compress2_of(const std::vector<std::uint8_t>& bytes) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::vector<std::uint8_t> out(size);
  EXPECT_EQ(compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), Z_DEFAULT_COMPRESSION), Z_OK);
  out.resize(size);
  return out;
}

std::vector<std::uint8_t> mixed(std::size_t length) {
  std::vector<std::uint8_t> bytes(length);
  std::uint32_t state = 12345;
  for (std::size_t i = 0; i < length; ++i) {
    state = state * 1103515245 + 12345;
    bytes[i] = static_cast<std::uint8_t>(i % 7 == 0 ? state >> 16 : 'a' + i % 13);
  }
  return bytes;
}

TEST(Deflater, EveryInputOfAReusedCompressorIsCompress2sOutput) {
  const std::vector<std::vector<std::uint8_t>> inputs = {
      bytes_of("q\n"),
      {},
      bytes_of("Q q\n0 g 0 G\n1 0 0 1 298.416 36 cm\nBT\n/NBLabcdefghij 12 Tf\n12 TL\n[(NBL000001)] TJ T*\nET\n\nQ\n"),
      mixed(300000),  // more than the window, so the state holds history before the next reset
      bytes_of("Q q\n0 g 0 G\n1 0 0 1 298.416 36 cm\nBT\n/NBLabcdefghij 12 Tf\n12 TL\n[(NBL000002)] TJ T*\nET\n\nQ\n"),
      std::vector<std::uint8_t>(70000, 'x'),
      bytes_of("q\n"),
  };
  Deflater deflater;
  for (std::size_t i = 0; i < inputs.size(); ++i)
    EXPECT_EQ(deflater.compress(inputs[i]).value(), compress2_of(inputs[i])) << "input " << i;
  for (const auto& input : inputs) EXPECT_EQ(zlib_compress(input).value(), compress2_of(input));
}

TEST(Deflater, AMovedCompressorKeepsWorking) {
  Deflater first;
  ASSERT_TRUE(first.compress(mixed(1000)).ok());
  Deflater second = std::move(first);
  EXPECT_EQ(second.compress(mixed(500)).value(), compress2_of(mixed(500)));
}

}  // namespace
}  // namespace pdfkiln::cos
