#include "pdfkiln/src/cos/filters/ascii85filter.h"

#include <fmt/format.h>

#include <algorithm>

#include "pdfkiln/src/cos/filters/bytewise.h"
#include "pdfkiln/src/cos/filters/whitespace.h"
#include "support/src/text_encoding.h"

namespace pdfkiln::cos {

using support::IoError;
using support::IoKind;
using support::IoResult;

namespace {

std::uint32_t group_value(const std::array<std::uint8_t, 5>& group) {
  std::uint32_t value = 0;
  for (const std::uint8_t c : group) value = value * 85 + static_cast<std::uint32_t>(c - '!');  // wraps mod 2^32
  return value;
}

}  // namespace

void Ascii85Filter::push_word(std::uint32_t word, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i) output_[output_size_++] = static_cast<std::uint8_t>(word >> (24 - 8 * i));
}

// A final group of n characters stands for n - 1 bytes; "u" pads it as the largest digit.
void Ascii85Filter::finish_partial_group() {
  if (group_size_ >= 2) {
    const std::size_t bytes = group_size_ - 1;
    std::fill(group_.begin() + static_cast<std::ptrdiff_t>(group_size_), group_.end(), 'u');
    push_word(group_value(group_), bytes);
  }
  group_size_ = 0;
  finished_ = true;
}

IoResult<void> Ascii85Filter::fill() {
  while (output_size_ == 0 && !finished_) {
    std::uint8_t c = 0;
    const std::size_t count = TRY(source_.read(std::span(&c, 1)));
    if (count == 0 || c == '~') {
      finish_partial_group();
    } else if (is_pdf_whitespace(c)) {
      continue;
    } else if (c == 'z') {
      push_word(0, 4);
    } else if (c >= '!' && c <= 'u') {
      group_[group_size_++] = c;
      if (group_size_ == group_.size()) {
        push_word(group_value(group_), 4);
        group_size_ = 0;
      }
    } else {
      return IoError::with_kind(IoKind::InvalidInput,
                                fmt::format("Invalid character in ASCII85 stream: {} (0x{:02x})",
                                            support::code_point_to_utf8(c), c));
    }
  }
  return {};
}

IoResult<std::optional<std::uint8_t>> Ascii85Filter::next_byte() {
  if (delivered_ == output_size_) {
    output_size_ = delivered_ = 0;
    TRY(fill());
    if (output_size_ == 0) return std::optional<std::uint8_t>();
  }
  return std::optional<std::uint8_t>(output_[delivered_++]);
}

IoResult<std::size_t> Ascii85Filter::read(std::span<std::uint8_t> out) {
  return read_byte_by_byte(out, deferred_, [this] { return next_byte(); });
}

}  // namespace pdfkiln::cos
