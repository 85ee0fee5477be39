/*
 * FileBlocks keeps up to kBlockCount aligned blocks of a file, replacing the least recently used,
 * and BlockReader is a cursor that serves small reads and fill_buffer from them. The file is
 * sought before every read of it, so cursors may share one file and one FileBlocks, each with its
 * own position and ahead_.
 */
#include "pdfkiln/src/io/fileblocks.h"

#include <algorithm>
#include <cstring>

namespace pdfkiln {

support::IoResult<std::span<const std::uint8_t>> FileBlocks::bytes_at(SeekReader& file, std::uint64_t offset) {
  // Offset 40000 gives start 32768 and, below, skip 7232.
  const std::uint64_t start = offset - offset % kBlockSize;
  Block* chosen = &blocks_.front();
  for (Block& block : blocks_) {
    if (block.last_use != 0 && block.start == start) {
      chosen = &block;
      break;
    }
    // Otherwise the smallest last_use is kept, so an empty block (0) is filled before a used one
    // is replaced.
    if (block.last_use < chosen->last_use) chosen = &block;
  }
  if (chosen->last_use == 0 || chosen->start != start) {
    chosen->last_use = 0;  // a failed read leaves the block empty
    if (!chosen->bytes) chosen->bytes = std::make_unique_for_overwrite<std::uint8_t[]>(kBlockSize);
    TRY(file.seek(start));
    std::size_t size = 0;
    // Reads may come short; only a 0 at the file's end leaves a block short.
    while (size < kBlockSize) {
      const std::size_t count = TRY(file.read(std::span(chosen->bytes.get() + size, kBlockSize - size)));
      if (count == 0) break;
      size += count;
    }
    chosen->start = start;
    chosen->size = size;
  }
  chosen->last_use = ++uses_;
  const std::size_t skip = static_cast<std::size_t>(offset - start);
  if (skip >= chosen->size) return std::span<const std::uint8_t>();
  return std::span<const std::uint8_t>(chosen->bytes.get() + skip, chosen->size - skip);
}

void FileBlocks::clear() {
  for (Block& block : blocks_) block.last_use = 0;
}

support::IoResult<std::size_t> BlockReader::read(std::span<std::uint8_t> out) {
  if (out.empty()) return std::size_t{0};
  if (ahead_.empty()) {
    // When nothing is buffered and a block or more is wanted, one direct read is made and the
    // blocks are left as they are.
    if (out.size() >= FileBlocks::kBlockSize) {
      TRY(file_.seek(position_));
      const std::size_t count = TRY(file_.read(out));
      position_ += count;
      return count;
    }
    ahead_ = TRY(blocks_.bytes_at(file_, position_));
    if (ahead_.empty()) return std::size_t{0};
  }
  const std::size_t count = std::min(out.size(), ahead_.size());
  std::memcpy(out.data(), ahead_.data(), count);
  ahead_ = ahead_.subspan(count);
  position_ += count;
  return count;
}

support::IoResult<std::span<const std::uint8_t>> BlockReader::fill_buffer() {
  if (ahead_.empty()) ahead_ = TRY(blocks_.bytes_at(file_, position_));
  return ahead_;
}

void BlockReader::consume(std::size_t count) {
  ahead_ = ahead_.subspan(std::min(count, ahead_.size()));
  position_ += count;
}

support::IoResult<void> BlockReader::seek(std::uint64_t offset) {
  // ahead_ belonged to the old position; the file is sought at the next read.
  position_ = offset;
  ahead_ = {};
  return {};
}

}  // namespace pdfkiln
