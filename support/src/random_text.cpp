#include "support/src/random_text.h"

#include <sys/random.h>

#include <cerrno>
#include <string_view>
#include <system_error>
#include <vector>

namespace support {

void random_bytes(std::span<std::uint8_t> bytes) {
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    filled += static_cast<std::size_t>(got);
  }
}

std::string random_lowercase_alnum(std::size_t n) {
  constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
  // Bytes from 252 up are drawn again, so that every character is equally likely.
  constexpr std::uint8_t kLimit = 256 - 256 % kAlphabet.size();
  std::string out;
  out.reserve(n);
  std::vector<std::uint8_t> bytes(n);
  while (out.size() < n) {
    random_bytes(bytes);
    for (const std::uint8_t byte : bytes) {
      if (byte < kLimit && out.size() < n) out += kAlphabet[byte % kAlphabet.size()];
    }
  }
  return out;
}

}  // namespace support
