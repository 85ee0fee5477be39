/*
 * Implements the byte sources and sinks: loops that repeat partial reads and writes until done,
 * the seek arithmetic the in-memory readers share, and a buffering reader. MemoryReader and
 * MemoryFile both copy through copy_from and move their position through resolve_seek, so a
 * position at or past the end reads 0 bytes instead of failing. BufferedReader keeps the inner
 * reader's position at the end of its buffer; its own position is that minus the bytes not yet
 * handed out, and each seek empties the buffer.
 */
#include "pdfkiln/src/byteio.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace pdfkiln {

using support::IoError;
using support::IoKind;

IoResult<void> ByteReader::read_exact(std::span<std::uint8_t> out) {
  while (!out.empty()) {
    const std::size_t count = TRY(read(out));
    // A read of 0 means the data has ended, so a short source fails here instead of looping
    // forever.
    if (count == 0) return IoError::unexpected_eof();
    out = out.subspan(count);
  }
  return {};
}

IoResult<std::uint64_t> SeekableReader::seek_to(std::uint64_t offset) {
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return IoError::with_kind(IoKind::InvalidInput, "invalid seek to a negative or overflowing position");
  return seek(SeekFrom::Start, static_cast<std::int64_t>(offset));
}

IoResult<void> ReadWriteSeek::write_all(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const std::size_t count = TRY(write(bytes));
    if (count == 0) return IoError::with_kind(IoKind::Other, "failed to write whole buffer");
    bytes = bytes.subspan(count);
  }
  return {};
}

IoResult<std::uint64_t> resolve_seek(std::uint64_t current, std::uint64_t end, SeekFrom from,
                                     std::int64_t offset) {
  const std::uint64_t base = from == SeekFrom::Start ? 0 : from == SeekFrom::End ? end : current;
  const auto invalid = [] {
    return IoError::with_kind(IoKind::InvalidInput, "invalid seek to a negative or overflowing position");
  };
  if (offset < 0) {
    // Negating in unsigned arithmetic also covers the smallest int64, which gives 2^63; from
    // Current at 10, an offset of -3 gives 7 and -11 fails.
    const std::uint64_t back = 0 - static_cast<std::uint64_t>(offset);
    if (back > base) return invalid();
    return base - back;
  }
  const std::uint64_t target = base + static_cast<std::uint64_t>(offset);
  // A sum that wrapped is smaller than its base, so this catches overflow as well as targets
  // beyond the signed range.
  if (target < base || target > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return invalid();
  return target;
}

namespace {

std::size_t copy_from(std::span<const std::uint8_t> bytes, std::uint64_t position,
                      std::span<std::uint8_t> out) {
  if (position >= bytes.size()) return 0;
  // The count is bounded by the bytes left after the position, so the copy never reads past the
  // end.
  const std::size_t count = std::min<std::uint64_t>(out.size(), bytes.size() - position);
  std::memcpy(out.data(), bytes.data() + position, count);
  return count;
}

}  // namespace

IoResult<std::size_t> MemoryReader::read(std::span<std::uint8_t> out) {
  const std::size_t count = copy_from(bytes_, position_, out);
  position_ += count;
  return count;
}

IoResult<std::uint64_t> MemoryReader::seek(SeekFrom from, std::int64_t offset) {
  position_ = TRY(resolve_seek(position_, bytes_.size(), from, offset));
  return position_;
}

IoResult<std::size_t> MemoryFile::read(std::span<std::uint8_t> out) {
  const std::size_t count = copy_from(bytes_, position_, out);
  position_ += count;
  return count;
}

IoResult<std::uint64_t> MemoryFile::seek(SeekFrom from, std::int64_t offset) {
  position_ = TRY(resolve_seek(position_, bytes_.size(), from, offset));
  return position_;
}

IoResult<std::size_t> MemoryFile::write(std::span<const std::uint8_t> bytes) {
  const std::uint64_t end = position_ + bytes.size();
  if (end > bytes_.max_size()) return IoError::with_kind(IoKind::InvalidInput, "write beyond the addressable size");
  // A write past the end grows the vector, and resize fills any gap before the position with
  // zeros.
  if (end > bytes_.size()) bytes_.resize(end);
  std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(position_));
  position_ = end;
  return bytes.size();
}

BufferedReader::BufferedReader(SeekableReader& inner, std::size_t capacity)
    : inner_(inner), buffer_(capacity) {}

IoResult<std::size_t> BufferedReader::read(std::span<std::uint8_t> out) {
  if (out.empty()) return std::size_t{0};
  if (buffered() == 0) {
    // A read as large as the buffer gains nothing from going through it.
    if (out.size() >= buffer_.size()) return inner_.read(out);
    // Emptied before the inner read, so a failing read leaves nothing stale to hand out.
    consumed_ = 0;
    filled_ = 0;
    filled_ = TRY(inner_.read(buffer_));
  }
  const std::size_t count = std::min(out.size(), buffered());
  std::memcpy(out.data(), buffer_.data() + consumed_, count);
  consumed_ += count;
  return count;
}

IoResult<std::uint64_t> BufferedReader::seek(SeekFrom from, std::int64_t offset) {
  const std::uint64_t inner_position = TRY(inner_.position());
  // With the inner reader at 8192 and 100 bytes still unread, this reader stands at 8092.
  const std::uint64_t current = inner_position - buffered();
  if (from == SeekFrom::Current && offset == 0) return current;
  std::uint64_t target = 0;
  // resolve_seek is given an end of 0 here, so seeks from the end are left to the inner reader,
  // which knows its length.
  if (from == SeekFrom::End) {
    target = TRY(inner_.seek(SeekFrom::End, offset));
  } else {
    target = TRY(resolve_seek(current, 0, from, offset));
    TRY(inner_.seek_to(target));
  }
  consumed_ = 0;
  filled_ = 0;
  return target;
}

}  // namespace pdfkiln
