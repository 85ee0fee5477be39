#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "pdfkiln/src/cos/object.h"
#include "support/src/io_error.h"

namespace pdfkiln::cos {

// The rule of ASCII85, fed its input in pieces: five digits "!" to "u" make four bytes
// (a group above 2^32 - 1 wraps), "z" makes four zero bytes wherever it stands, white
// space is passed over, "~" ends the data, and a last group of n digits makes n - 1
// bytes. Both the stage that reads a stream piece by piece and the decode of a whole
// stream at once go through it.
class Ascii85Decoder {
 public:
  // The most bytes one input byte makes ("z"), and so the room a step needs.
  static constexpr std::size_t kGroupBytes = 4;

  struct Step {
    std::size_t consumed = 0;
    std::size_t produced = 0;
    // A byte that is no ASCII85: the one at `consumed`, after the bytes produced.
    std::optional<support::IoError> error;
  };

  // Decodes from `in` into `out` until `in` is used up, the data ends, `out` has less
  // than kGroupBytes of room left, or a byte is no ASCII85.
  Step decode(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);
  // Ends the data where the input ends without "~": the bytes of the last group, into
  // `out` of at least kGroupBytes.
  std::size_t finish(std::span<std::uint8_t> out);
  bool finished() const { return finished_; }

 private:
  std::uint32_t value_ = 0;  // of the digits of the group so far
  std::size_t digits_ = 0;
  bool finished_ = false;
};

// All of `in` decoded at once into `out`, which is grown as needed and never shrunk
// (its size is room, kept for the next use); the count of decoded bytes, or none when a
// byte is no ASCII85 or the data would decode to more than `max_decoded` bytes.
std::optional<std::size_t> ascii85_decode_whole(std::span<const std::uint8_t> in, std::uint64_t max_decoded,
                                                Bytes& out);

}  // namespace pdfkiln::cos
