#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "pdfkiln/src/cos/filters/ascii85.h"
#include "pdfkiln/src/io/reader.h"
#include "support/src/io_error.h"

namespace pdfkiln::cos {

// ASCII85Decode over the stage below, read in blocks.
class Ascii85Filter final : public Reader {
 public:
  explicit Ascii85Filter(Reader& source) : source_(source) {}

  support::IoResult<std::size_t> read(std::span<std::uint8_t> out) override;

 private:
  // Decodes the next bytes into `out` (of at least a group's room); 0 at the end of the
  // data, or when a failure is held in deferred_.
  std::size_t decode_into(std::span<std::uint8_t> out);

  Reader& source_;
  Ascii85Decoder decoder_;
  std::array<std::uint8_t, 4096> input_{};
  std::size_t input_at_ = 0;
  std::size_t input_end_ = 0;
  bool source_ended_ = false;
  // A group decoded for a read with less room than a group, handed out over the reads after.
  std::array<std::uint8_t, Ascii85Decoder::kGroupBytes> pending_{};
  std::size_t pending_at_ = 0;
  std::size_t pending_end_ = 0;
  // A failure, reported by the read after the bytes decoded before it.
  std::optional<support::IoError> deferred_;
};

}  // namespace pdfkiln::cos
