#include "pdfkiln/src/cos/deflate.h"

#include <zlib.h>

#include <string>

namespace pdfkiln::cos {

support::IoResult<std::vector<std::uint8_t>> zlib_compress(std::span<const std::uint8_t> bytes) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::vector<std::uint8_t> out(size);
  const int status = compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()),
                               Z_DEFAULT_COMPRESSION);
  if (status != Z_OK) {
    return support::IoError::with_kind(support::IoKind::Other,
                                       "zlib compression failed (" + std::to_string(status) + ")");
  }
  out.resize(size);
  return out;
}

}  // namespace pdfkiln::cos
