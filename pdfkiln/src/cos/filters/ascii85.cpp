#include "pdfkiln/src/cos/filters/ascii85.h"

#include <fmt/format.h>

#include <algorithm>

#include "pdfkiln/src/cos/filters/whitespace.h"
#include "support/src/text_encoding.h"

namespace pdfkiln::cos {
namespace {

constexpr std::uint32_t kLargestDigit = 'u' - '!';

void put_word(std::uint32_t word, std::size_t bytes, std::uint8_t* out) {
  for (std::size_t i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>(word >> (24 - 8 * i));
}

// The digit of `byte`, or a value above kLargestDigit for any byte that is none.
std::uint32_t digit_of(std::uint8_t byte) { return static_cast<std::uint32_t>(byte) - '!'; }

// Decodes up to `groups` groups of five digits from `in`, stopping before the first
// group that is not five digits; the count decoded.
std::size_t whole_groups(const std::uint8_t* in, std::size_t groups, std::uint8_t* out) {
  for (std::size_t group = 0; group < groups; ++group, in += 5, out += 4) {
    const std::uint32_t d0 = digit_of(in[0]), d1 = digit_of(in[1]), d2 = digit_of(in[2]), d3 = digit_of(in[3]),
                        d4 = digit_of(in[4]);
    // Bitwise, not short-circuit: five comparisons without a branch each.
    if (!((d0 <= kLargestDigit) & (d1 <= kLargestDigit) & (d2 <= kLargestDigit) & (d3 <= kLargestDigit) &
          (d4 <= kLargestDigit)))
      return group;
    put_word((((d0 * 85 + d1) * 85 + d2) * 85 + d3) * 85 + d4, 4, out);
  }
  return groups;
}

}  // namespace

Ascii85Decoder::Step Ascii85Decoder::decode(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
  Step step;
  const std::size_t size = in.size();
  const std::uint8_t* data = in.data();
  while (step.consumed < size && !finished_ && out.size() - step.produced >= kGroupBytes) {
    // Text as writers lay it out is whole groups between line ends: five digits at a
    // time, with no state kept between them.
    if (digits_ == 0) {
      const std::size_t groups = std::min((size - step.consumed) / 5, (out.size() - step.produced) / kGroupBytes);
      const std::size_t whole = whole_groups(data + step.consumed, groups, out.data() + step.produced);
      step.consumed += whole * 5;
      step.produced += whole * kGroupBytes;
      if (whole > 0) continue;
    }
    const std::uint8_t c = data[step.consumed];
    if (c == '~') {
      step.produced += finish(out.subspan(step.produced));
    } else if (c == 'z') {
      put_word(0, kGroupBytes, out.data() + step.produced);
      step.produced += kGroupBytes;
    } else if (digit_of(c) <= kLargestDigit) {
      value_ = value_ * 85 + digit_of(c);  // wraps mod 2^32
      if (++digits_ == 5) {
        put_word(value_, kGroupBytes, out.data() + step.produced);
        step.produced += kGroupBytes;
        value_ = 0;
        digits_ = 0;
      }
    } else if (!is_pdf_whitespace(c)) {
      step.error = support::IoError::with_kind(support::IoKind::InvalidInput,
                                               fmt::format("Invalid character in ASCII85 stream: {} (0x{:02x})",
                                                           support::code_point_to_utf8(c), c));
      return step;
    }
    ++step.consumed;
  }
  return step;
}

std::size_t Ascii85Decoder::finish(std::span<std::uint8_t> out) {
  std::size_t produced = 0;
  // A lone digit makes no byte; the rest of the group is taken as the largest digit.
  if (digits_ >= 2) {
    std::uint32_t value = value_;
    for (std::size_t i = digits_; i < 5; ++i) value = value * 85 + kLargestDigit;
    produced = digits_ - 1;
    put_word(value, produced, out.data());
  }
  value_ = 0;
  digits_ = 0;
  finished_ = true;
  return produced;
}

std::optional<std::size_t> ascii85_decode_whole(std::span<const std::uint8_t> in, std::uint64_t max_decoded,
                                                Bytes& out) {
  Ascii85Decoder decoder;
  // Five digits make four bytes; only "z" makes more, and the room grows for it.
  const std::size_t room = in.size() / 5 * 4 + Ascii85Decoder::kGroupBytes;
  if (out.size() < room) out.resize(room);
  std::size_t consumed = 0;
  std::size_t produced = 0;
  while (!decoder.finished() && produced <= max_decoded) {
    if (out.size() - produced < Ascii85Decoder::kGroupBytes) out.resize(out.size() * 2);
    if (consumed == in.size()) {
      produced += decoder.finish(std::span(out).subspan(produced));
      break;
    }
    const Ascii85Decoder::Step step = decoder.decode(in.subspan(consumed), std::span(out).subspan(produced));
    if (step.error) return std::nullopt;
    consumed += step.consumed;
    produced += step.produced;
  }
  if (produced > max_decoded) return std::nullopt;
  return produced;
}

}  // namespace pdfkiln::cos
