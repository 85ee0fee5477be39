/*
 * Reads a TIFF frame's colour map through TiffDirectory::values and returns its distinct colours
 * at 16 bits. values yields nothing for a missing or repeated tag, for a table of more than 768
 * values or zero values, and for a table whose data lies outside the file.
 */
#include "pagemill/src/magick/tiff_colour_table.h"

#include <algorithm>

namespace pagemill::magick {
namespace {

constexpr std::uint16_t kColourMapTag = 320;
// A frame's table has 2^bits entries, at most 8 bits an index for a palette.
constexpr std::size_t kMostTableEntries = 3 * 256;
constexpr std::uint64_t kLargestSample = 0xffff;

}  // namespace

std::optional<std::vector<TableColour>> read_tiff_colour_table(const TiffDirectory& frame) {
  const std::optional<std::vector<std::uint64_t>> table = frame.values(kColourMapTag, kMostTableEntries);
  // Also refused: a value count that does not split into three channels, or any value above 16
  // bits.
  if (!table || table->size() % 3 != 0 ||
      std::any_of(table->begin(), table->end(), [](std::uint64_t value) { return value > kLargestSample; }))
    return std::nullopt;
  const std::size_t size = table->size() / 3;
  const bool eight_bit = std::all_of(table->begin(), table->end(), [](std::uint64_t value) { return value < 256; });
  // Multiplying by 257 maps 8-bit values onto the 16-bit range, for example 255 to 65535 and 128
  // to 32896.
  const auto scaled = [&](std::uint64_t value) { return static_cast<std::uint16_t>(eight_bit ? value * 257 : value); };
  std::vector<TableColour> colours;
  for (std::size_t i = 0; i < size; ++i) {
    // The table holds all reds, then all greens, then all blues; with two entries it reads r0 r1
    // g0 g1 b0 b1.
    const TableColour colour{scaled((*table)[i]), scaled((*table)[size + i]), scaled((*table)[2 * size + i])};
    // Repeated colours are dropped and first appearances keep their order.
    if (std::find(colours.begin(), colours.end(), colour) == colours.end()) colours.push_back(colour);
  }
  return colours;
}

}  // namespace pagemill::magick
