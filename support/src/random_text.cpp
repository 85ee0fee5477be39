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

std::string random_text(std::size_t n, std::string_view alphabet) {
  // Bytes from the largest multiple of the alphabet's size up are drawn again, so that
  // every character is equally likely.
  const std::size_t limit = 256 - 256 % alphabet.size();
  std::string out;
  out.reserve(n);
  std::vector<std::uint8_t> bytes(n);
  while (out.size() < n) {
    random_bytes(bytes);
    for (const std::uint8_t byte : bytes) {
      if (byte < limit && out.size() < n) out += alphabet[byte % alphabet.size()];
    }
  }
  return out;
}

std::string random_lowercase_alnum(std::size_t n) { return random_text(n, "abcdefghijklmnopqrstuvwxyz0123456789"); }

}  // namespace support
