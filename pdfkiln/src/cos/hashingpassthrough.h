#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "pdfkiln/src/render.h"

namespace pdfkiln::cos {

// A running 64-bit digest of the bytes of one update. It only needs to make the
// second element of /ID differ between updates, not to resist an attacker.
class UpdateDigest final : public ByteSink {
 public:
  using ByteSink::write;
  IoResult<void> write(std::span<const std::uint8_t> bytes) override;

  // Pads the open block with zeros, folds it (even when empty) and gives the state,
  // most significant byte first.
  std::array<std::uint8_t, 8> finish();

 private:
  void take(std::uint8_t byte);
  void fold(std::uint64_t word);
  static std::uint64_t load_be64(const std::uint8_t* bytes);

  std::uint64_t state_ = 0x6e756d6272656c6cULL;
  std::array<std::uint8_t, 8> block_{};
  std::size_t count_ = 0;
};

// Writes to an inner sink and folds every byte it accepted into a digest.
class HashingPassthrough final : public ByteSink {
 public:
  HashingPassthrough(ByteSink& inner, UpdateDigest& digest) : inner_(inner), digest_(digest) {}

  using ByteSink::write;
  IoResult<void> write(std::span<const std::uint8_t> bytes) override;

 private:
  ByteSink& inner_;
  UpdateDigest& digest_;
};

}  // namespace pdfkiln::cos
