#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "pdfkiln/src/io/reader.h"
#include "support/src/result.h"

namespace pdfkiln {

using support::IoResult;

// What a document's file offers: reading, writing, positioning and flushing.
class ReadWriteSeek : public SeekReader {
 public:
  virtual IoResult<std::size_t> write(std::span<const std::uint8_t> bytes) = 0;
  virtual IoResult<void> flush() = 0;
  // Positions at the end; the result is the length.
  virtual IoResult<std::uint64_t> seek_end() = 0;
  // Cuts the file (or extends it with zeros) to the length; the position is unchanged.
  // Saving uses it to take back an update that failed half-way.
  virtual IoResult<void> set_len(std::uint64_t length);
  // Repeats write until every byte is taken; a write of 0 bytes fails.
  IoResult<void> write_all(std::span<const std::uint8_t> bytes);
  // Returns once what was written is on the disk; nothing to do for memory.
  virtual IoResult<void> sync_all() { return {}; }
};

// A file held in memory: documents opened from bytes, and tests.
class MemoryFile final : public ReadWriteSeek {
 public:
  MemoryFile() = default;
  explicit MemoryFile(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  IoResult<std::size_t> read(std::span<std::uint8_t> out) override;
  // Past the end is allowed, as for a file: reads there deliver nothing.
  IoResult<void> seek(std::uint64_t offset) override;
  IoResult<std::uint64_t> position() override { return position_; }
  IoResult<std::size_t> write(std::span<const std::uint8_t> bytes) override;
  IoResult<void> flush() override { return {}; }
  IoResult<std::uint64_t> seek_end() override;
  IoResult<void> set_len(std::uint64_t length) override;

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint64_t position_ = 0;
};

// A read buffer in front of a borrowed reader. Seeking drops the buffered bytes, so
// the inner reader's position is always where the buffer ends.
class BufferedReader final : public SeekReader {
 public:
  static constexpr std::size_t kDefaultCapacity = 8192;

  explicit BufferedReader(SeekReader& inner, std::size_t capacity = kDefaultCapacity);
  IoResult<std::size_t> read(std::span<std::uint8_t> out) override;
  IoResult<std::span<const std::uint8_t>> fill_buffer() override;
  void consume(std::size_t count) override { consumed_ += std::min(count, buffered()); }
  IoResult<void> seek(std::uint64_t offset) override;
  IoResult<std::uint64_t> position() override;

 private:
  std::size_t buffered() const { return filled_ - consumed_; }

  SeekReader& inner_;
  std::vector<std::uint8_t> buffer_;
  std::size_t consumed_ = 0;
  std::size_t filled_ = 0;
};

}  // namespace pdfkiln
