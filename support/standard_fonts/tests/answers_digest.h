#pragma once

#include <cstdint>

namespace support::standard_fonts {

// Folds a font's answers, in the order given, into one number (FNV-1a over each
// answer's four bytes), so that a test can pin thousands of answers in one value and
// a change to any single one shows.
class AnswersDigest {
 public:
  void fold(std::int32_t answer) {
    for (int shift = 0; shift < 32; shift += 8) {
      value_ ^= (static_cast<std::uint32_t>(answer) >> shift) & 0xFF;
      value_ *= 1099511628211u;
    }
  }
  std::uint64_t value() const { return value_; }

 private:
  std::uint64_t value_ = 14695981039346656037u;
};

}  // namespace support::standard_fonts
