/*
 * Implements the byte-level files: the in-memory file, the write-all loop, the default set_len
 * that always refuses, and a read buffer over a borrowed reader. MemoryFile keeps a position that
 * may run past its bytes; a write there grows the vector, and resize fills the gap with zeros.
 * BufferedReader indexes one buffer with consumed_ and filled_.
 */
#include "pdfkiln/src/io/byteio.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace pdfkiln {

using support::IoError;
using support::IoKind;

IoResult<void> ReadWriteSeek::write_all(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    // An error from write, an interrupted one included, ends the loop at once; the zero check
    // keeps a stalled writer from looping forever.
    const std::size_t count = TRY(write(bytes));
    if (count == 0) return IoError::with_kind(IoKind::Other, "failed to write whole buffer");
    bytes = bytes.subspan(count);
  }
  return {};
}

IoResult<void> ReadWriteSeek::set_len(std::uint64_t) {
  return IoError::with_kind(IoKind::Other, "this file cannot change its length");
}

IoResult<std::size_t> MemoryFile::read(std::span<std::uint8_t> out) {
  if (position_ >= bytes_.size()) return std::size_t{0};
  // The count is at most out.size(), so narrowing it to size_t cannot lose bits.
  const std::size_t count = std::min<std::uint64_t>(out.size(), bytes_.size() - position_);
  std::memcpy(out.data(), bytes_.data() + position_, count);
  position_ += count;
  return count;
}

IoResult<void> MemoryFile::seek(std::uint64_t offset) {
  position_ = offset;
  return {};
}

IoResult<std::uint64_t> MemoryFile::seek_end() {
  position_ = bytes_.size();
  return position_;
}

IoResult<void> MemoryFile::set_len(std::uint64_t length) {
  if (length > bytes_.max_size()) return IoError::with_kind(IoKind::InvalidInput, "length beyond the addressable size");
  bytes_.resize(length);
  return {};
}

IoResult<std::size_t> MemoryFile::write(std::span<const std::uint8_t> bytes) {
  // Written as a subtraction so that position_ plus the size cannot overflow.
  if (position_ > bytes_.max_size() - bytes.size())
    return IoError::with_kind(IoKind::InvalidInput, "write beyond the addressable size");
  const std::size_t end = position_ + bytes.size();
  // Example: position 10, 5 bytes, 3 held: the vector grows to 15, and bytes 3 to 9 are zero.
  if (end > bytes_.size()) bytes_.resize(end);
  std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(position_));
  position_ = end;
  return bytes.size();
}

BufferedReader::BufferedReader(SeekReader& inner, std::size_t capacity) : inner_(inner), buffer_(capacity) {}

IoResult<std::size_t> BufferedReader::read(std::span<std::uint8_t> out) {
  if (out.empty()) return std::size_t{0};
  if (buffered() == 0) {
    // A read as large as the buffer gains nothing from going through it.
    if (out.size() >= buffer_.size()) return inner_.read(out);
    // The indices are cleared before the read so that a failed read leaves nothing buffered rather
    // than stale bytes.
    consumed_ = 0;
    filled_ = 0;
    filled_ = TRY(inner_.read(buffer_));
  }
  const std::size_t count = std::min(out.size(), buffered());
  std::memcpy(out.data(), buffer_.data() + consumed_, count);
  consumed_ += count;
  return count;
}

IoResult<std::span<const std::uint8_t>> BufferedReader::fill_buffer() {
  if (buffered() == 0) {
    consumed_ = 0;
    filled_ = 0;
    filled_ = TRY(inner_.read(buffer_));
  }
  return std::span<const std::uint8_t>(buffer_).subspan(consumed_, buffered());
}

IoResult<void> BufferedReader::seek(std::uint64_t offset) {
  consumed_ = 0;
  filled_ = 0;
  return inner_.seek(offset);
}

IoResult<std::uint64_t> BufferedReader::position() {
  const std::uint64_t inner_position = TRY(inner_.position());
  // The inner reader stands at the buffer's end, so the unread bytes are subtracted. Example:
  // after filling 8192 bytes from 0 and consuming 100, 8192 − 8092 gives 100.
  return inner_position - buffered();
}

}  // namespace pdfkiln
