// Reads arbitrary bytes as number, name and literal-string tokens, and checks that
// every byte string survives being written as a name or a literal string and read back.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cosforge/src/cosconv.h"

namespace {

void Require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)Cos::NumberFromText(bytes);
  (void)Cos::NameFromText(bytes);
  (void)Cos::StringFromText(bytes);
  Require(Cos::NameFromText(Cos::NameText(bytes)) == bytes);
  Require(Cos::StringFromText(Cos::LiteralStringText(bytes)) == bytes);
  const double number = Cos::NumberFromText(bytes);
  if (std::isfinite(number))  // six decimals and one rounding of the reading apart
    Require(std::abs(Cos::NumberFromText(Cos::NumberText(number)) - number) <=
            0.000001 + std::abs(number) * 1e-15);
  return 0;
}
