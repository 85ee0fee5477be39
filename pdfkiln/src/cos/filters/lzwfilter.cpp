/*
 * Unpacks LZWDecode data. LzwFilter reads the source in 64-byte chunks, LibDecoder turns them into
 * bytes in output_, and read hands those out across calls. The table keeps each string as a prefix
 * code plus one byte, so a new string costs one entry. Bytes decoded before an error are delivered
 * before it.
 */
#include "pdfkiln/src/cos/filters/lzwfilter.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace pdfkiln::cos {

using support::IoError;
using support::IoKind;
using support::IoResult;

LibDecoder::LibDecoder(bool early_change) : early_change_(early_change ? 1 : 0) {
  for (std::uint32_t byte = 0; byte < 256; ++byte) {
    const auto value = static_cast<std::uint8_t>(byte);
    // Codes 0 to 255 are the one-byte strings and never change; reset only rewinds the codes above
    // them.
    table_[byte] = Entry{0, value, value, 1};
  }
  reset();
}

void LibDecoder::reset() {
  next_code_ = kFirstFree;
  width_ = 9;
  previous_.reset();
}

IoResult<void> LibDecoder::decode(std::span<const std::uint8_t> input, std::vector<std::uint8_t>& out) {
  for (const std::uint8_t byte : input) {
    if (finished_) return {};
    // At most one code is taken per input byte, so no more than 19 bits ever sit in bit_buffer_.
    bit_buffer_ = (bit_buffer_ << 8) | byte;
    bit_count_ += 8;
    if (bit_count_ >= width_) {
      bit_count_ -= width_;
      const std::uint32_t code = (bit_buffer_ >> bit_count_) & ((1u << width_) - 1);
      bit_buffer_ &= (1u << bit_count_) - 1;
      TRY(take_code(code, out));
    }
  }
  return {};
}

IoResult<void> LibDecoder::take_code(std::uint32_t code, std::vector<std::uint8_t>& out) {
  if (code == kClear) {
    reset();
    return {};
  }
  if (code == kEnd) {
    finished_ = true;
    return {};
  }
  const bool known = code < kClear || (code >= kFirstFree && code < next_code_);
  // A code equal to next_code_ can only be built from a previous code; right after a clear it is
  // rejected.
  const bool repeats_previous = code == next_code_ && previous_.has_value();
  if (!known && !repeats_previous) {
    return IoError::with_kind(IoKind::InvalidInput, "invalid LZW code " + std::to_string(code) +
                                                        " (next free code " + std::to_string(next_code_) + ")");
  }
  if (known) {
    append_string(code, out);
  } else {
    // The string of the previous code followed by its own first byte.
    append_string(*previous_, out);
    out.push_back(table_[*previous_].first);
  }
  // Each code after the first since a clear adds one entry; with all 4096 used the table stays
  // until a clear.
  if (previous_ && next_code_ < kTableSize) {
    const Entry& before = table_[*previous_];
    const std::uint8_t first = known ? table_[code].first : before.first;
    table_[next_code_] = Entry{static_cast<std::uint16_t>(*previous_), first, before.first,
                               static_cast<std::uint16_t>(before.length + 1)};
    ++next_code_;
    // Example: without early change the width becomes 10 when next_code_ reaches 512; with it, at
    // 511.
    if (next_code_ + early_change_ >= (1u << width_) && width_ < 12) ++width_;
  }
  previous_ = code;
  return {};
}

void LibDecoder::append_string(std::uint32_t code, std::vector<std::uint8_t>& out) const {
  const std::size_t start = out.size();
  out.resize(start + table_[code].length);
  // Runs length times, writing from the end back along the prefix chain.
  for (std::size_t at = out.size(); at > start;) {
    out[--at] = table_[code].last;
    code = table_[code].prefix;
  }
}

IoResult<std::size_t> LzwFilter::read(std::span<std::uint8_t> out) {
  // A chunk that completes no code adds nothing, so the loop reads again.
  while (delivered_ == output_.size()) {
    output_.clear();
    delivered_ = 0;
    if (deferred_) {
      IoError error = std::move(*deferred_);
      deferred_.reset();
      return error;
    }
    if (decoder_.finished() || out.empty()) return std::size_t{0};
    const std::size_t count = TRY(source_.read(input_));
    // A source that ends without an end-of-data code simply ends the output.
    if (count == 0) return std::size_t{0};
    auto decoded = decoder_.decode(std::span(input_.data(), count), output_);
    if (!decoded.ok()) deferred_ = std::move(decoded).error();
  }
  const std::size_t count = std::min(out.size(), output_.size() - delivered_);
  std::memcpy(out.data(), output_.data() + delivered_, count);
  delivered_ += count;
  return count;
}

}  // namespace pdfkiln::cos
