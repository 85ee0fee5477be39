#include "pdfkiln/src/pdf/content_stream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace pdfkiln::pdf {
namespace {

cos::Bytes bytes_of(std::size_t length) {
  cos::Bytes bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>('a' + i % 26);
  return bytes;
}

TEST(ContentStream, TwentyBytesOrFewerStayRaw) {
  for (const std::size_t length : {std::size_t{0}, std::size_t{2}, std::size_t{20}}) {
    cos::Deflater deflater;
    const cos::Stream stream = make_content_stream(deflater, bytes_of(length)).value();
    EXPECT_EQ(stream.dictionary, (cos::Dictionary{{"Length", length}}));
    EXPECT_EQ(std::get<cos::InMemory>(stream.source).bytes, bytes_of(length));
  }
}

TEST(ContentStream, LongerContentIsFlateCompressed) {
  cos::Deflater deflater;  // one for all, as for the pages of a document
  for (const std::size_t length : {std::size_t{21}, std::size_t{40}, std::size_t{100000}, std::size_t{21}}) {
    const cos::Stream stream = make_content_stream(deflater, bytes_of(length)).value();
    const cos::Bytes& data = std::get<cos::InMemory>(stream.source).bytes;
    EXPECT_EQ(stream.dictionary, (cos::Dictionary{{"Filter", "FlateDecode"}, {"Length", data.size()}}));
    cos::Bytes decoded(length);
    uLongf decoded_length = static_cast<uLongf>(decoded.size());
    ASSERT_EQ(uncompress(decoded.data(), &decoded_length, data.data(), static_cast<uLong>(data.size())), Z_OK);
    EXPECT_EQ(decoded_length, length);
    EXPECT_EQ(decoded, bytes_of(length));
  }
}

}  // namespace
}  // namespace pdfkiln::pdf
