#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "pdfkiln/src/io/reader.h"
#include "support/src/result.h"

namespace pdfkiln {

// Blocks of one file kept between reads, so that the objects lying close together in it
// cost one read of the file instead of one each. The blocks hold the file's bytes as they
// were read: whoever may change the file drops them first.
class FileBlocks {
 public:
  static constexpr std::size_t kBlockSize = 16384;
  static constexpr std::size_t kBlockCount = 16;

  // The bytes from offset to the end of its block (fewer at the file's end, none past
  // it), read from the file when no block holds them; the least recently used block
  // makes room. They stay valid until the next call or clear().
  support::IoResult<std::span<const std::uint8_t>> bytes_at(SeekReader& file, std::uint64_t offset);
  void clear();

 private:
  struct Block {
    std::uint64_t start = 0;
    std::size_t size = 0;
    std::uint64_t last_use = 0;  // 0: holds nothing
    std::unique_ptr<std::uint8_t[]> bytes;
  };
  std::array<Block, kBlockCount> blocks_;
  std::uint64_t uses_ = 0;
};

// A cursor over a file that reads through its shared blocks. Reads of a block or more that
// no block holds go to the file directly, so large stream data does not push out the
// blocks around it.
class BlockReader final : public SeekReader {
 public:
  BlockReader(SeekReader& file, FileBlocks& blocks) : file_(file), blocks_(blocks) {}

  support::IoResult<std::size_t> read(std::span<std::uint8_t> out) override;
  // The rest of the block at the position; valid until the blocks are next read.
  support::IoResult<std::span<const std::uint8_t>> fill_buffer() override;
  void consume(std::size_t count) override;
  // Past the end is allowed, as for a file: reads there deliver nothing.
  support::IoResult<void> seek(std::uint64_t offset) override;
  support::IoResult<std::uint64_t> position() override { return position_; }

 private:
  SeekReader& file_;
  FileBlocks& blocks_;
  std::uint64_t position_ = 0;
  // The rest of the block at position_, as the last read left it.
  std::span<const std::uint8_t> ahead_;
};

}  // namespace pdfkiln
