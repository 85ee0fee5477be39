/*
 * Scans the bytes that follow an undo marker one by one, keeping the last nine in a sliding
 * window, which is just long enough for "startxref". It counts cross-reference sections and tracks
 * whether "%%EOF" closed the latest one with nothing but white space after it.
 */
#include "pagemill/src/server/undo_tail.h"

#include <cstring>

namespace pagemill::server {
namespace {

bool is_pdf_white_space(std::uint8_t byte) {
  return byte == 0 || byte == '\t' || byte == '\n' || byte == '\f' || byte == '\r' || byte == ' ';
}

}  // namespace

// seen_ guards the start of the scan: until as many bytes have been fed as the word has, the
// window still holds its zero fill, not data.
bool UpdateTailScan::ends_with(std::string_view word) const {
  return seen_ >= word.size() &&
         std::string_view(last_.data(), last_.size()).substr(last_.size() - word.size()) == word;
}

void UpdateTailScan::feed(std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t byte : bytes) {
    std::memmove(last_.data(), last_.data() + 1, last_.size() - 1);
    last_.back() = static_cast<char>(byte);
    ++seen_;
    if (ends_with("startxref")) {
      ++sections_;
      eof_after_section_ = false;
      bytes_after_eof_ = false;
    } else if (ends_with("%%EOF")) {
      // An "%%EOF" with no section before it closes nothing of ours. Because "startxref" resets
      // both flags, only an "%%EOF" after the latest section counts.
      eof_after_section_ = sections_ > 0;
      bytes_after_eof_ = false;
    } else if (eof_after_section_ && !is_pdf_white_space(byte)) {
      bytes_after_eof_ = true;
    }
  }
}

bool UpdateTailScan::only_our_update() const {
  if (sections_ == 0) return true;  // a save that never finished: nothing of anyone's to lose
  return sections_ == 1 && eof_after_section_ && !bytes_after_eof_;
}

}  // namespace pagemill::server
