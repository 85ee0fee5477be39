#include "pagemill/src/magick/tiff_directory.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace pagemill::magick {
namespace {

constexpr std::uint16_t kClassicVersion = 42;
constexpr std::uint16_t kBigVersion = 43;
constexpr std::size_t kClassicEntrySize = 12;
constexpr std::size_t kBigEntrySize = 20;
constexpr std::uint64_t kAsciiType = 2;
// A frame's directory has a few dozen entries; one of thousands is no header to trust.
constexpr std::uint64_t kMostEntries = 4096;
// No file reaches this far; below it, an offset plus a directory's size cannot overflow.
constexpr std::uint64_t kFarthestOffset = std::uint64_t{1} << 62;

bool read_at(int fd, std::uint64_t offset, void* into, std::size_t size) {
  if (offset > kFarthestOffset) return false;
  const ssize_t got = ::pread(fd, into, size, static_cast<off_t>(offset));
  return got == static_cast<ssize_t>(size);
}

// The unsigned number of `size` bytes at `at`, in the file's byte order.
std::uint64_t number(const unsigned char* at, std::size_t size, bool big_endian) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < size; ++i) value = value << 8 | at[big_endian ? i : size - 1 - i];
  return value;
}

// The size of one value of the unsigned integer types; 0 for any other type.
std::size_t unsigned_size(std::uint64_t type) {
  switch (type) {
    case 1:  // BYTE
      return 1;
    case 3:  // SHORT
      return 2;
    case 4:  // LONG
      return 4;
    case 16:  // LONG8
      return 8;
    default:
      return 0;
  }
}

}  // namespace

std::optional<TiffDirectory> TiffDirectory::first(int fd) {
  std::array<unsigned char, 16> header{};
  if (!read_at(fd, 0, header.data(), 8)) return std::nullopt;
  Form form;
  form.big_endian = header[0] == 'M' && header[1] == 'M';
  if (!form.big_endian && !(header[0] == 'I' && header[1] == 'I')) return std::nullopt;
  const std::uint64_t version = number(header.data() + 2, 2, form.big_endian);
  form.big_tiff = version == kBigVersion;
  if (!form.big_tiff && version != kClassicVersion) return std::nullopt;
  if (!form.big_tiff) return at(fd, form, number(header.data() + 4, 4, form.big_endian));
  // A BigTIFF names its offsets' size, 8, and a reserved 0 before the first offset.
  if (!read_at(fd, 8, header.data() + 8, 8) || number(header.data() + 4, 2, form.big_endian) != 8 ||
      number(header.data() + 6, 2, form.big_endian) != 0)
    return std::nullopt;
  return at(fd, form, number(header.data() + 8, 8, form.big_endian));
}

std::optional<TiffDirectory> TiffDirectory::next() const { return at(fd_, form_, next_offset_); }

std::optional<TiffDirectory> TiffDirectory::read(int fd, std::size_t index) {
  std::optional<TiffDirectory> directory = first(fd);
  for (std::size_t i = 0; i < index && directory; ++i) directory = directory->next();
  return directory;
}

std::optional<TiffDirectory> TiffDirectory::at(int fd, Form form, std::uint64_t offset) {
  const std::size_t count_size = form.big_tiff ? 8 : 2;
  const std::size_t offset_size = form.big_tiff ? 8 : 4;
  const std::size_t entry_size = form.big_tiff ? kBigEntrySize : kClassicEntrySize;
  std::array<unsigned char, 8> bytes{};
  if (offset == 0 || !read_at(fd, offset, bytes.data(), count_size)) return std::nullopt;
  const std::uint64_t count = number(bytes.data(), count_size, form.big_endian);
  if (count > kMostEntries) return std::nullopt;
  std::vector<unsigned char> entries(static_cast<std::size_t>(count) * entry_size);
  if (!read_at(fd, offset + count_size, entries.data(), entries.size())) return std::nullopt;
  // A directory whose link to the next lies outside the file is the last.
  const bool linked = read_at(fd, offset + count_size + entries.size(), bytes.data(), offset_size);
  const std::uint64_t next_offset = linked ? number(bytes.data(), offset_size, form.big_endian) : 0;
  return TiffDirectory(fd, form, std::move(entries), next_offset);
}

std::size_t TiffDirectory::entry_size() const { return form_.big_tiff ? kBigEntrySize : kClassicEntrySize; }

bool TiffDirectory::holds(std::uint16_t tag) const {
  for (std::size_t i = 0; i < entry_count(); ++i)
    if (number(entry(i), 2, form_.big_endian) == tag) return true;
  return false;
}

const unsigned char* TiffDirectory::only_entry(std::uint16_t tag) const {
  const unsigned char* found = nullptr;
  for (std::size_t i = 0; i < entry_count(); ++i) {
    if (number(entry(i), 2, form_.big_endian) != tag) continue;
    // Readers differ on which of two entries counts; neither is taken.
    if (found != nullptr) return nullptr;
    found = entry(i);
  }
  return found;
}

std::optional<std::vector<unsigned char>> TiffDirectory::value_bytes(const unsigned char* found, std::size_t size,
                                                                     std::size_t most) const {
  const std::size_t field_size = form_.big_tiff ? 8 : 4;
  const std::uint64_t count = number(found + 4, field_size, form_.big_endian);
  if (size == 0 || count == 0 || count > most) return std::nullopt;
  const unsigned char* field = found + 4 + field_size;
  std::vector<unsigned char> bytes(static_cast<std::size_t>(count) * size);
  // Values that fit in the entry's own field stand there; others where it points.
  if (bytes.size() <= field_size)
    std::memcpy(bytes.data(), field, bytes.size());
  else if (!read_at(fd_, number(field, field_size, form_.big_endian), bytes.data(), bytes.size()))
    return std::nullopt;
  return bytes;
}

std::optional<std::vector<std::uint64_t>> TiffDirectory::values(std::uint16_t tag, std::size_t most) const {
  const unsigned char* found = only_entry(tag);
  if (found == nullptr) return std::nullopt;
  const std::size_t size = unsigned_size(number(found + 2, 2, form_.big_endian));
  const std::optional<std::vector<unsigned char>> bytes = value_bytes(found, size, most);
  if (!bytes) return std::nullopt;
  std::vector<std::uint64_t> values(bytes->size() / size);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = number(bytes->data() + i * size, size, form_.big_endian);
  return values;
}

std::optional<std::string> TiffDirectory::text(std::uint16_t tag, std::size_t most) const {
  const unsigned char* found = only_entry(tag);
  if (found == nullptr || number(found + 2, 2, form_.big_endian) != kAsciiType) return std::nullopt;
  const std::optional<std::vector<unsigned char>> bytes = value_bytes(found, 1, most);
  if (!bytes) return std::nullopt;
  // Ends at its first NUL, as readers take it; one that lacks its NUL is read whole.
  const auto end = std::find(bytes->begin(), bytes->end(), '\0');
  return std::string(bytes->begin(), end);
}

std::optional<std::uint64_t> TiffDirectory::value(std::uint16_t tag) const {
  const std::optional<std::vector<std::uint64_t>> one = values(tag, 1);
  if (!one) return std::nullopt;
  return one->front();
}

}  // namespace pagemill::magick
