#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "support/src/result.h"

namespace pdfkiln::cos {

// Fills `out` from a stage's next_byte() (a decoded byte, none at the end, or an
// error). An error after some bytes is held in `deferred` and reported by the next
// read, so that the bytes decoded before the damage reach the consumer.
template <class NextByte>
support::IoResult<std::size_t> read_byte_by_byte(std::span<std::uint8_t> out,
                                                 std::optional<support::IoError>& deferred,
                                                 NextByte&& next_byte) {
  std::size_t written = 0;
  while (written < out.size() && !deferred) {
    support::IoResult<std::optional<std::uint8_t>> byte = next_byte();
    if (!byte.ok()) {
      deferred = std::move(byte).error();
      break;
    }
    if (!byte.value()) break;
    out[written++] = *byte.value();
  }
  if (written == 0 && deferred) {
    support::IoError error = std::move(*deferred);
    deferred.reset();
    return error;
  }
  return written;
}

}  // namespace pdfkiln::cos
