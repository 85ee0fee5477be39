#include "pdfkiln/src/cos/filters/hexfilter.h"

#include "pdfkiln/src/cos/filters/bytewise.h"
#include "pdfkiln/src/cos/filters/whitespace.h"
#include "support/src/log.h"

namespace pdfkiln::cos {

using support::IoError;
using support::IoResult;

namespace {

constexpr const char* kHexFilterTarget = "pdfkiln::cos::hexfilter";

std::optional<std::uint8_t> hex_digit(std::uint8_t c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  return std::nullopt;
}

}  // namespace

IoResult<std::optional<std::uint8_t>> HexFilter::next_byte() {
  std::optional<std::uint8_t> high;
  while (!finished_) {
    std::uint8_t c = 0;
    const std::size_t count = TRY(source_.read(std::span(&c, 1)));
    if (count == 0 || c == '>') {
      finished_ = true;
      if (bad_characters_ > 1)
        support::log_warn(kHexFilterTarget, "{} more bad characters found in ASCIIHexDecode stream",
                          bad_characters_ - 1);
      break;
    }
    if (is_pdf_whitespace(c)) continue;
    const auto digit = hex_digit(c);
    if (!digit) {
      // The first is told at once, the rest in one count at the end: a compressed stream
      // of a few kilobytes can hold millions.
      if (bad_characters_++ == 0)
        support::log_warn(kHexFilterTarget, "Bad character found in ASCIIHexDecode stream: {}", c);
      continue;
    }
    if (!high) {
      high = digit;
    } else {
      return std::optional<std::uint8_t>(static_cast<std::uint8_t>(*high << 4 | *digit));
    }
  }
  // A lone last digit is the high half of a byte whose low half is 0.
  if (high) return std::optional<std::uint8_t>(static_cast<std::uint8_t>(*high << 4));
  return std::optional<std::uint8_t>();
}

IoResult<std::size_t> HexFilter::read(std::span<std::uint8_t> out) {
  return read_byte_by_byte(out, deferred_, [this] { return next_byte(); });
}

}  // namespace pdfkiln::cos
