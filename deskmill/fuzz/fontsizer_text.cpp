// Measures and draws arbitrary label text: the first byte picks the font and the
// alignment, the rest is the text. Every line is written once and the text object
// stays closed, whatever bytes the text holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "deskmill/src/core/fonts/fontsizer.h"

namespace {

void Require(bool holds) {
  if (!holds) std::abort();
}

std::size_t CountOf(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned font = data[0] % deskmill::kBaseFontCount;
  const int alignment = 1 + (data[0] >> 4) % 3;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  const deskmill::FontSizer sizer(&deskmill::GetBaseFontMetrics(font), 9, 11);
  const deskmill::FontSizer::Size measured = sizer.Measure(text);
  Require(measured.width >= 0);
  std::ostringstream out;
  sizer.Draw(text, "F1", out, alignment, measured.width + 10);
  const std::string drawn = out.str();
  Require(drawn.starts_with("BT\n/F1 9 Tf\n11 TL\n") && drawn.ends_with("ET\n"));
  Require(static_cast<double>(CountOf(drawn, "T*\n")) * 11 == measured.height);
  return 0;
}
