#include "support/src/random_text.h"

#include <random>
#include <string_view>

namespace support {
namespace {

std::mt19937_64& thread_generator() {
  thread_local std::mt19937_64 generator{[] {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device()};
    return std::mt19937_64(seed);
  }()};
  return generator;
}

std::string random_from(std::string_view alphabet, std::size_t n) {
  // uniform_int_distribution rejects rather than folds, so there is no modulo bias.
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::string out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) out += alphabet[pick(thread_generator())];
  return out;
}

}  // namespace

std::string random_lowercase_alnum(std::size_t n) {
  return random_from("abcdefghijklmnopqrstuvwxyz0123456789", n);
}

std::string random_hex(std::size_t n) { return random_from("0123456789abcdef", n); }

}  // namespace support
