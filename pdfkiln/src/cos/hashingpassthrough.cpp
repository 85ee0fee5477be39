#include "pdfkiln/src/cos/hashingpassthrough.h"

#include <bit>

namespace pdfkiln::cos {

IoResult<void> UpdateDigest::write(std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t byte : bytes) {
    block_[count_] = byte;
    if (count_ == block_.size() - 1) {
      fold_block();
    } else {
      ++count_;
    }
  }
  return {};
}

void UpdateDigest::fold_block() {
  std::uint64_t word = 0;
  for (const std::uint8_t byte : block_) word = (word << 8) | byte;
  state_ = std::rotl(state_, 23) ^ word;
  count_ = 0;
}

std::array<std::uint8_t, 8> UpdateDigest::finish() {
  for (std::size_t i = count_; i < block_.size(); ++i) block_[i] = 0;
  fold_block();
  std::array<std::uint8_t, 8> out{};
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(state_ >> (56 - 8 * i));
  return out;
}

IoResult<void> HashingPassthrough::write(std::span<const std::uint8_t> bytes) {
  TRY(inner_.write(bytes));
  return digest_.write(bytes);
}

}  // namespace pdfkiln::cos
