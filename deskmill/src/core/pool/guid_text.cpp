#include "deskmill/src/core/pool/guid_text.h"

#include <array>
#include <cstdint>

#include "support/src/random_text.h"

namespace deskmill {

std::string NewGuidText() {
  std::array<std::uint8_t, 16> bytes{};
  support::random_bytes(bytes);
  // A random (version 4) GUID of the standard variant, as the system would make.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);

  constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  return text;
}

}  // namespace deskmill
