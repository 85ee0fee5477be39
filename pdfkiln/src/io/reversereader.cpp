/*
 * ReverseReader yields a file's bytes from a position back to its start; reverse_find scans them
 * for the last occurrence of a byte string.
 */
#include "pdfkiln/src/io/reversereader.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace pdfkiln {

IoResult<std::size_t> ReverseReader::read(std::span<std::uint8_t> out) {
  const std::size_t count = std::min<std::uint64_t>(position_, out.size());
  if (count == 0) return std::size_t{0};
  const std::uint64_t start = position_ - count;
  TRY(file_.seek(start));
  const auto block = out.first(count);
  // The block is read forwards, then reversed: position 100 with 16 bytes wanted reads 84 to 99
  // and delivers byte 99 first.
  TRY(read_exact(file_, block));
  std::reverse(block.begin(), block.end());
  // read_exact left the file at the old position; it goes back to the block's start.
  TRY(file_.seek(start));
  position_ = start;
  return count;
}

IoResult<std::optional<std::uint64_t>> reverse_find(ReadWriteSeek& file, std::span<const std::uint8_t> needle,
                                                    std::optional<std::uint64_t> end) {
  const std::uint64_t length = std::min(TRY(file.seek_end()), end.value_or(std::numeric_limits<std::uint64_t>::max()));
  if (needle.empty()) return std::optional<std::uint64_t>();
  ReverseReader reader(file, length);
  std::vector<std::uint8_t> block(16384);
  // The bytes read so far, in reading order (the file backwards). A match ends at the
  // byte just read, so needle[k] is the k-th byte counted back from the newest.
  std::vector<std::uint8_t> history;
  history.reserve(2 * needle.size());
  std::uint64_t offset = length;
  while (true) {
    const std::size_t count = TRY(reader.read(block));
    if (count == 0) return std::optional<std::uint64_t>();
    for (std::size_t i = 0; i < count; ++i) {
      --offset;
      // Only the newest needle.size() bytes can match, so once the history doubles, the older half
      // goes, one erase per needle.size() bytes.
      if (history.size() == 2 * needle.size()) {
        history.erase(history.begin(), history.begin() + static_cast<std::ptrdiff_t>(needle.size()));
      }
      history.push_back(block[i]);
      if (history.back() != needle.front() || history.size() < needle.size()) continue;
      // needle[k] is compared with the byte at offset + k, so offset is the match's first byte;
      // the first match found backwards is the file's last.
      if (std::equal(needle.begin(), needle.end(), history.rbegin())) return std::optional(offset);
    }
  }
}

}  // namespace pdfkiln
