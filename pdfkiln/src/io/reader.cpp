/*
 * read_exact loops over short reads, and SliceReader serves borrowed bytes from a position that
 * may lie past their end.
 */
#include "pdfkiln/src/io/reader.h"

#include <algorithm>
#include <cstring>

namespace pdfkiln {

support::IoResult<void> read_exact(Reader& reader, std::span<std::uint8_t> out) {
  while (!out.empty()) {
    const std::size_t count = TRY(reader.read(out));
    // A read that returns 0 before out is full means the data ended early.
    if (count == 0) return support::IoError::unexpected_eof();
    out = out.subspan(count);
  }
  return {};
}

support::IoResult<std::size_t> SliceReader::read(std::span<std::uint8_t> out) {
  if (position_ >= bytes_.size()) return std::size_t{0};
  // The count is clamped to what is left, so 10 bytes wanted at position 7 of 10 give 3.
  const std::size_t count = std::min<std::uint64_t>(out.size(), bytes_.size() - position_);
  std::memcpy(out.data(), bytes_.data() + position_, count);
  position_ += count;
  return count;
}

support::IoResult<std::span<const std::uint8_t>> SliceReader::fill_buffer() {
  if (position_ >= bytes_.size()) return std::span<const std::uint8_t>();
  return bytes_.subspan(static_cast<std::size_t>(position_));
}

// Past the end is allowed, as for a file: reads there deliver nothing.
support::IoResult<void> SliceReader::seek(std::uint64_t offset) {
  position_ = offset;
  return {};
}

}  // namespace pdfkiln
