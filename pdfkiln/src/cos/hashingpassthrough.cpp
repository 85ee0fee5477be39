#include "pdfkiln/src/cos/hashingpassthrough.h"

#include <bit>
#include <cstring>

namespace pdfkiln::cos {

IoResult<void> UpdateDigest::write(std::span<const std::uint8_t> bytes) {
  // Whole blocks fold straight from the input; only the ends pass through block_.
  while (!bytes.empty() && count_ != 0) {
    take(bytes.front());
    bytes = bytes.subspan(1);
  }
  while (bytes.size() >= block_.size()) {
    fold(load_be64(bytes.data()));
    bytes = bytes.subspan(block_.size());
  }
  for (const std::uint8_t byte : bytes) take(byte);
  return {};
}

void UpdateDigest::take(std::uint8_t byte) {
  block_[count_] = byte;
  if (++count_ == block_.size()) {
    fold(load_be64(block_.data()));
    count_ = 0;
  }
}

void UpdateDigest::fold(std::uint64_t word) { state_ = std::rotl(state_, 23) ^ word; }

std::uint64_t UpdateDigest::load_be64(const std::uint8_t* bytes) {
  // One load and a byte swap: every byte of an update passes through here.
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  return word;
}

std::array<std::uint8_t, 8> UpdateDigest::finish() {
  for (std::size_t i = count_; i < block_.size(); ++i) block_[i] = 0;
  fold(load_be64(block_.data()));
  count_ = 0;
  std::array<std::uint8_t, 8> out{};
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(state_ >> (56 - 8 * i));
  return out;
}

IoResult<void> HashingPassthrough::write(std::span<const std::uint8_t> bytes) {
  TRY(inner_.write(bytes));
  return digest_.write(bytes);
}

}  // namespace pdfkiln::cos
