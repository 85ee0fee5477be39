#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "pdfkiln/src/io/byteio.h"

namespace pdfkiln {

// Yields a file's bytes from a position towards its start: each read takes the block
// that ends at the current position, reversed, and moves the file position to the
// block's start.
class ReverseReader final : public Reader {
 public:
  ReverseReader(SeekReader& file, std::uint64_t position) : file_(file), position_(position) {}
  IoResult<std::size_t> read(std::span<std::uint8_t> out) override;
  // Offset of the last byte delivered.
  std::uint64_t position() const { return position_; }

 private:
  SeekReader& file_;
  std::uint64_t position_;
};

// The offset of the first byte of the last occurrence of a non-empty needle that ends
// at or before `end` (the file's end when none), read backwards in 16 KiB blocks. The
// file is left at the start of the last block read.
IoResult<std::optional<std::uint64_t>> reverse_find(ReadWriteSeek& file, std::span<const std::uint8_t> needle,
                                                    std::optional<std::uint64_t> end = std::nullopt);

}  // namespace pdfkiln
