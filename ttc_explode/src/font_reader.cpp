/*
 * FontReader reads a font file through one buffer and tracks the position as buffer_start_ +
 * next_. The file descriptor's own position always stands at buffer_start_ + filled_. seek either
 * moves inside the buffer or moves the descriptor and empties the buffer. fill refills the buffer
 * from the end of what it held. read_some, read_bytes and the big-endian number readers all draw
 * from the buffer and call fill when it runs dry.
 */
#include "ttc_explode/src/font_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace ttc_explode {

support::IoResult<FontReader> FontReader::open(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return support::IoError::from_errno(errno);
  return FontReader(fd);
}

// Setting the source to -1 keeps its destructor from closing the descriptor that was moved here.
FontReader::FontReader(FontReader&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      buffer_(std::move(other.buffer_)),
      buffer_start_(other.buffer_start_),
      next_(other.next_),
      filled_(other.filled_) {}

FontReader::~FontReader() {
  if (fd_ >= 0) ::close(fd_);
}

support::IoResult<void> FontReader::seek(std::uint64_t offset) {
  // A seek inside what the buffer holds keeps it, as the header walks back and forth.
  if (offset >= buffer_start_ && offset <= buffer_start_ + filled_) {
    // For example, with buffer_start_ 0 and filled_ 8192, seek(100) only sets next_ to 100.
    // seek(8192) also stays in the buffer, and the next read then calls fill, which reads on from
    // the descriptor at 8192.
    next_ = static_cast<std::size_t>(offset - buffer_start_);
    return {};
  }
  // Emptying the buffer keeps the rule that the descriptor stands at buffer_start_ + filled_.
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return support::IoError::from_errno(errno);
  buffer_start_ = offset;
  next_ = 0;
  filled_ = 0;
  return {};
}

support::IoResult<void> FontReader::fill() {
  // The file position always stands at the end of the buffered bytes.
  buffer_start_ += filled_;
  next_ = 0;
  filled_ = 0;
  while (true) {
    const ssize_t count = ::read(fd_, buffer_.data(), buffer_.size());
    // A read interrupted by a signal is retried; a count of 0 leaves filled_ at 0, which marks the
    // end of the file.
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return support::IoError::from_errno(errno);
    filled_ = static_cast<std::size_t>(count);
    return {};
  }
}

support::IoResult<std::size_t> FontReader::read_some(std::size_t count, std::string& out) {
  std::size_t copied = 0;
  while (copied < count) {
    // A request can cross several buffer loads, and a fill after the end stops with fewer bytes
    // copied.
    if (next_ == filled_) {
      TRY(fill());
      if (filled_ == 0) break;
    }
    const std::size_t take = std::min(count - copied, filled_ - next_);
    out.append(buffer_.data() + next_, take);
    next_ += take;
    copied += take;
  }
  return copied;
}

support::IoResult<std::string> FontReader::read_bytes(std::size_t count) {
  std::string bytes;
  // This turns a short read into an UnexpectedEof error, which the truncated-collection test
  // checks for.
  if (TRY(read_some(count, bytes)) < count) return support::IoError::unexpected_eof();
  return bytes;
}

support::IoResult<void> FontReader::skip(std::uint64_t count) {
  return seek(position() + count);
}

support::IoResult<std::uint16_t> FontReader::read_u16() {
  const std::string bytes = TRY(read_bytes(2));
  // Big-endian: bytes 0x01 0x02 give 258.
  return static_cast<std::uint16_t>((static_cast<unsigned char>(bytes[0]) << 8) |
                                    static_cast<unsigned char>(bytes[1]));
}

support::IoResult<std::uint32_t> FontReader::read_u32() {
  const std::string bytes = TRY(read_bytes(4));
  std::uint32_t value = 0;
  for (const char byte : bytes) value = (value << 8) | static_cast<unsigned char>(byte);
  return value;
}

}  // namespace ttc_explode
