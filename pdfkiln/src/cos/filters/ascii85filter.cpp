/*
 * Decodes ASCII85 from the source reader in blocks. read asks decode_into for bytes; decode_into
 * refills a 4096-byte input buffer and feeds it to the shared decoder. A four-byte pending buffer
 * serves reads with less room than a group, and a failure waits in deferred_ until the bytes
 * decoded before it are handed out.
 */
#include "pdfkiln/src/cos/filters/ascii85filter.h"

#include <algorithm>
#include <cstring>

namespace pdfkiln::cos {

std::size_t Ascii85Filter::decode_into(std::span<std::uint8_t> out) {
  for (;;) {
    if (input_at_ == input_end_ && !source_ended_) {
      auto count = source_.read(input_);
      if (!count.ok()) {
        deferred_ = std::move(count).error();
        return 0;
      }
      source_ended_ = count.value() == 0;
      input_at_ = 0;
      input_end_ = count.value();
    }
    // The source ended without "~", so finish turns the digits held so far into the last bytes.
    if (input_at_ == input_end_) return decoder_.finish(out);
    Ascii85Decoder::Step step =
        decoder_.decode(std::span(input_).subspan(input_at_, input_end_ - input_at_), out);
    input_at_ += step.consumed;
    if (step.error) deferred_ = std::move(step.error);
    // A step that used only white space produced nothing; looping on keeps 0 meaning the end or a
    // failure.
    if (step.produced > 0 || deferred_ || decoder_.finished()) return step.produced;
  }
}

support::IoResult<std::size_t> Ascii85Filter::read(std::span<std::uint8_t> out) {
  std::size_t written = 0;
  while (written < out.size()) {
    if (pending_at_ < pending_end_) {
      const std::size_t count = std::min(out.size() - written, pending_end_ - pending_at_);
      std::memcpy(out.data() + written, pending_.data() + pending_at_, count);
      pending_at_ += count;
      written += count;
      continue;
    }
    if (deferred_ || decoder_.finished()) break;
    const std::span<std::uint8_t> room = out.subspan(written);
    if (room.size() >= Ascii85Decoder::kGroupBytes) {
      written += decode_into(room);
    } else {
      // Room below four bytes could not take a "z" or a whole group, so that group goes to
      // pending_ and the loop copies part of it.
      pending_at_ = 0;
      pending_end_ = decode_into(pending_);
    }
  }
  if (written == 0 && deferred_) {
    support::IoError error = std::move(*deferred_);
    deferred_.reset();
    return error;
  }
  return written;
}

}  // namespace pdfkiln::cos
