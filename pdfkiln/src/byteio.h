#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "support/src/result.h"

namespace pdfkiln {

using support::IoResult;

enum class SeekFrom { Start, Current, End };

// A source of bytes read front to back: a file, bytes in memory, a decode stage.
class ByteReader {
 public:
  virtual ~ByteReader() = default;
  // Delivers up to out.size() bytes; 0 only at the end of the data.
  virtual IoResult<std::size_t> read(std::span<std::uint8_t> out) = 0;
  // Fills out completely, or fails with the unexpected-end kind.
  IoResult<void> read_exact(std::span<std::uint8_t> out);
};

class SeekableReader : public ByteReader {
 public:
  // Returns the new position, counted from the start.
  virtual IoResult<std::uint64_t> seek(SeekFrom from, std::int64_t offset) = 0;
  IoResult<std::uint64_t> position() { return seek(SeekFrom::Current, 0); }
  // Offsets taken from a file can be anything; one beyond what a seek can express is
  // refused as invalid input instead of wrapping to a negative offset.
  IoResult<std::uint64_t> seek_to(std::uint64_t offset);
};

// What a document's file offers: reading, writing, positioning and flushing.
class ReadWriteSeek : public SeekableReader {
 public:
  virtual IoResult<std::size_t> write(std::span<const std::uint8_t> bytes) = 0;
  virtual IoResult<void> flush() = 0;
  // Repeats write until every byte is taken; a write of 0 bytes fails.
  IoResult<void> write_all(std::span<const std::uint8_t> bytes);
};

// A cursor over borrowed bytes.
class MemoryReader final : public SeekableReader {
 public:
  explicit MemoryReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  IoResult<std::size_t> read(std::span<std::uint8_t> out) override;
  IoResult<std::uint64_t> seek(SeekFrom from, std::int64_t offset) override;

 private:
  std::span<const std::uint8_t> bytes_;
  std::uint64_t position_ = 0;
};

// A file held in memory: documents opened from bytes, and tests.
class MemoryFile final : public ReadWriteSeek {
 public:
  MemoryFile() = default;
  explicit MemoryFile(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  IoResult<std::size_t> read(std::span<std::uint8_t> out) override;
  IoResult<std::uint64_t> seek(SeekFrom from, std::int64_t offset) override;
  IoResult<std::size_t> write(std::span<const std::uint8_t> bytes) override;
  IoResult<void> flush() override { return {}; }

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint64_t position_ = 0;
};

// A read buffer in front of a borrowed reader. Seeking drops the buffered bytes, so
// the inner reader's position is always where the buffer ends.
class BufferedReader final : public SeekableReader {
 public:
  static constexpr std::size_t kDefaultCapacity = 8192;

  explicit BufferedReader(SeekableReader& inner, std::size_t capacity = kDefaultCapacity);
  IoResult<std::size_t> read(std::span<std::uint8_t> out) override;
  IoResult<std::uint64_t> seek(SeekFrom from, std::int64_t offset) override;

 private:
  std::size_t buffered() const { return filled_ - consumed_; }

  SeekableReader& inner_;
  std::vector<std::uint8_t> buffer_;
  std::size_t consumed_ = 0;
  std::size_t filled_ = 0;
};

// The seek arithmetic shared by the in-memory readers: the new position, or invalid
// input for one before the start or beyond the signed range.
IoResult<std::uint64_t> resolve_seek(std::uint64_t current, std::uint64_t end, SeekFrom from,
                                     std::int64_t offset);

}  // namespace pdfkiln
