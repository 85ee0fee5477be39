#include "pagemill/src/magick/tiff_colour_table.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace pagemill::magick {
namespace {

constexpr std::uint16_t kColourMapTag = 320;
constexpr std::uint16_t kShortType = 3;
constexpr std::size_t kEntrySize = 12;
// A frame's table has 2^bits entries, at most 8 bits an index for a palette.
constexpr std::uint32_t kMostTableEntries = 3 * 256;

// Reads numbers in the file's byte order.
class TiffReader {
 public:
  TiffReader(int fd, bool big_endian) : fd_(fd), big_endian_(big_endian) {}

  bool read(std::uint64_t offset, void* into, std::size_t size) const {
    const ssize_t got = ::pread(fd_, into, size, static_cast<off_t>(offset));
    return got == static_cast<ssize_t>(size);
  }
  std::uint16_t u16(const unsigned char* at) const {
    return big_endian_ ? static_cast<std::uint16_t>(at[0] << 8 | at[1]) : static_cast<std::uint16_t>(at[1] << 8 | at[0]);
  }
  std::uint32_t u32(const unsigned char* at) const {
    return big_endian_ ? static_cast<std::uint32_t>(u16(at)) << 16 | u16(at + 2)
                       : static_cast<std::uint32_t>(u16(at + 2)) << 16 | u16(at);
  }

 private:
  int fd_;
  bool big_endian_;
};

std::optional<std::vector<std::uint16_t>> table_entries(const TiffReader& reader, std::uint32_t directory_offset) {
  std::array<unsigned char, 2> count_bytes{};
  if (!reader.read(directory_offset, count_bytes.data(), count_bytes.size())) return std::nullopt;
  const std::uint16_t count = reader.u16(count_bytes.data());
  std::vector<unsigned char> entries(std::size_t{count} * kEntrySize);
  if (!reader.read(directory_offset + 2ull, entries.data(), entries.size())) return std::nullopt;
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char* entry = entries.data() + i * kEntrySize;
    if (reader.u16(entry) != kColourMapTag) continue;
    const std::uint32_t values = reader.u32(entry + 4);
    if (reader.u16(entry + 2) != kShortType || values == 0 || values % 3 != 0 || values > kMostTableEntries)
      return std::nullopt;
    std::vector<unsigned char> bytes(std::size_t{values} * 2);
    // Two entries of a table would fit in the entry itself, no table of a palette does.
    if (!reader.read(reader.u32(entry + 8), bytes.data(), bytes.size())) return std::nullopt;
    std::vector<std::uint16_t> table(values);
    for (std::size_t v = 0; v < values; ++v) table[v] = reader.u16(bytes.data() + 2 * v);
    return table;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<TableColour>> read_tiff_colour_table(int fd, std::size_t directory) {
  std::array<unsigned char, 8> header{};
  if (::pread(fd, header.data(), header.size(), 0) != static_cast<ssize_t>(header.size())) return std::nullopt;
  const bool big_endian = header[0] == 'M' && header[1] == 'M';
  if (!big_endian && !(header[0] == 'I' && header[1] == 'I')) return std::nullopt;
  const TiffReader reader(fd, big_endian);
  if (reader.u16(header.data() + 2) != 42) return std::nullopt;
  std::uint32_t offset = reader.u32(header.data() + 4);
  for (std::size_t i = 0; i < directory; ++i) {
    std::array<unsigned char, 2> count_bytes{};
    if (offset == 0 || !reader.read(offset, count_bytes.data(), count_bytes.size())) return std::nullopt;
    std::array<unsigned char, 4> next{};
    if (!reader.read(offset + 2ull + reader.u16(count_bytes.data()) * kEntrySize, next.data(), next.size()))
      return std::nullopt;
    offset = reader.u32(next.data());
  }
  if (offset == 0) return std::nullopt;
  const std::optional<std::vector<std::uint16_t>> table = table_entries(reader, offset);
  if (!table) return std::nullopt;
  const std::size_t size = table->size() / 3;
  const bool eight_bit = std::all_of(table->begin(), table->end(), [](std::uint16_t value) { return value < 256; });
  const auto scaled = [&](std::uint16_t value) { return static_cast<std::uint16_t>(eight_bit ? value * 257 : value); };
  std::vector<TableColour> colours;
  for (std::size_t i = 0; i < size; ++i) {
    const TableColour colour{scaled((*table)[i]), scaled((*table)[size + i]), scaled((*table)[2 * size + i])};
    if (std::find(colours.begin(), colours.end(), colour) == colours.end()) colours.push_back(colour);
  }
  return colours;
}

}  // namespace pagemill::magick
