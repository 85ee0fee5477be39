#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "support/src/io_error.h"
#include "support/src/result.h"

namespace pdfkiln {

// A fixed-capacity write buffer in front of a file. `File` is an owning pointer to
// something with write, flush, seek, position and seek_end, as a ReadWriteSeek has.
// A position is only ever asked of the file after the buffer has been pushed.
template <class File>
class BufferedStream {
 public:
  BufferedStream(File file, std::size_t capacity) : inner_(std::move(file)), capacity_(capacity) {
    buffer_.reserve(capacity);
  }
  BufferedStream(const BufferedStream&) = delete;
  BufferedStream& operator=(const BufferedStream&) = delete;

  // Pushes what is left unless a write to the file was cut short inside it.
  ~BufferedStream() {
    if (inner_ && !writing_) (void)flush_buffer();
  }

  support::IoResult<std::size_t> write(std::span<const std::uint8_t> bytes) {
    if (buffer_.size() + bytes.size() > capacity_) TRY(flush_buffer());
    if (bytes.size() >= capacity_) return write_to_file(bytes);
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    return bytes.size();
  }

  support::IoResult<void> write_all(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
      const auto written = write(bytes);
      if (!written.ok()) {
        if (written.error().os_errno == EINTR) continue;
        return written.error();
      }
      if (written.value() == 0) return write_zero("failed to write whole buffer");
      bytes = bytes.subspan(written.value());
    }
    return {};
  }

  support::IoResult<void> write_all(std::string_view text) {
    return write_all(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }

  // On failure the bytes that reached the file leave the buffer; the rest stays.
  support::IoResult<void> flush_buffer() {
    std::size_t written = 0;
    support::IoResult<void> outcome;
    while (written < buffer_.size()) {
      const auto result = write_to_file(std::span(buffer_).subspan(written));
      if (!result.ok()) {
        if (result.error().os_errno == EINTR) continue;
        outcome = result.error();
        break;
      }
      if (result.value() == 0) {
        outcome = write_zero("failed to write the buffered data");
        break;
      }
      written += result.value();
    }
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(written));
    return outcome;
  }

  support::IoResult<void> flush() {
    TRY(flush_buffer());
    return (*inner_)->flush();
  }

  support::IoResult<void> seek(std::uint64_t offset) {
    TRY(flush_buffer());
    return (*inner_)->seek(offset);
  }

  // The length of the file.
  support::IoResult<std::uint64_t> seek_end() {
    TRY(flush_buffer());
    return (*inner_)->seek_end();
  }

  support::IoResult<std::uint64_t> position() {
    TRY(flush_buffer());
    return (*inner_)->position();
  }

  // Bytes still buffered are dropped: the caller flushes first when it wants them.
  File into_file() && {
    buffer_.clear();
    File file = std::move(*inner_);
    inner_.reset();
    return file;
  }

  std::size_t buffered() const { return buffer_.size(); }
  std::size_t capacity() const { return capacity_; }

 private:
  support::IoResult<std::size_t> write_to_file(std::span<const std::uint8_t> bytes) {
    writing_ = true;
    auto result = (*inner_)->write(bytes);
    writing_ = false;
    return result;
  }

  static support::IoError write_zero(const char* text) {
    return support::IoError::with_kind(support::IoKind::Other, text);
  }

  std::optional<File> inner_;
  std::vector<std::uint8_t> buffer_;
  std::size_t capacity_;
  bool writing_ = false;
};

// The buffer size used for every write to a document's file.
inline constexpr std::size_t kSaveBufferCapacity = 65536;

}  // namespace pdfkiln
