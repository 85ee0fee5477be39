#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "support/src/result.h"

namespace pdfkiln {

// A pull source of bytes: the document's file, stream data in memory, a decode stage.
// A read delivers up to out.size() bytes; 0 means the end of the data.
class Reader {
 public:
  virtual ~Reader() = default;
  virtual support::IoResult<std::size_t> read(std::span<std::uint8_t> out) = 0;

  // The next bytes that reads would deliver, from memory the reader holds (filled first
  // when it holds none), so that a parser can look at them without a call per byte;
  // consume(n) then takes n of them as a read would. Empty at the end, and always for a
  // reader that holds no bytes of its own, which is then read through read().
  virtual support::IoResult<std::span<const std::uint8_t>> fill_buffer() { return std::span<const std::uint8_t>(); }
  virtual void consume(std::size_t count) { (void)count; }
};

// A reader that can be positioned; offsets count from the start of the source.
class SeekReader : public Reader {
 public:
  virtual support::IoResult<void> seek(std::uint64_t offset) = 0;
  virtual support::IoResult<std::uint64_t> position() = 0;
};

// Fills all of out, or fails: an early end is an UnexpectedEof error. Bytes already
// read into out stay there either way.
support::IoResult<void> read_exact(Reader& reader, std::span<std::uint8_t> out);

// A seekable cursor over bytes that someone else owns.
class SliceReader final : public SeekReader {
 public:
  explicit SliceReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  support::IoResult<std::size_t> read(std::span<std::uint8_t> out) override;
  support::IoResult<std::span<const std::uint8_t>> fill_buffer() override;
  void consume(std::size_t count) override { position_ += count; }
  support::IoResult<void> seek(std::uint64_t offset) override;
  support::IoResult<std::uint64_t> position() override { return position_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::uint64_t position_ = 0;
};

}  // namespace pdfkiln
