#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/src/result.h"

namespace ttc_explode {

// A font file read through an 8 KiB buffer, with big-endian numbers and seeking.
class FontReader {
 public:
  static support::IoResult<FontReader> open(const std::filesystem::path& path);

  FontReader(FontReader&& other) noexcept;
  FontReader& operator=(FontReader&&) = delete;
  FontReader(const FontReader&) = delete;
  ~FontReader();

  support::IoResult<void> seek(std::uint64_t offset);
  std::uint64_t position() const { return buffer_start_ + next_; }

  support::IoResult<std::uint16_t> read_u16();
  support::IoResult<std::uint32_t> read_u32();
  support::IoResult<void> skip(std::uint64_t count);
  // Exactly count bytes; fewer before the end of the file is an unexpected end.
  support::IoResult<std::string> read_bytes(std::size_t count);
  // Up to count bytes, fewer only at the end of the file; appended to `out`.
  support::IoResult<std::size_t> read_some(std::size_t count, std::string& out);

 private:
  explicit FontReader(int fd) : fd_(fd), buffer_(8192) {}
  support::IoResult<void> fill();

  int fd_;
  std::vector<char> buffer_;
  std::uint64_t buffer_start_ = 0;  // file offset of buffer_[0]
  std::size_t next_ = 0;            // next unread byte in the buffer
  std::size_t filled_ = 0;          // valid bytes in the buffer
};

}  // namespace ttc_explode
