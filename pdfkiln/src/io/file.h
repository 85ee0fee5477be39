#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

#include "pdfkiln/src/io/byteio.h"

namespace pdfkiln {

enum class OpenMode {
  ReadOnly,
  ReadWrite,
  CreateNew,  // read and write; fails when the file exists
};

// A file on disk, closed when dropped. Every descriptor is opened close-on-exec. Only a
// regular file opens: a pipe, device, socket or folder under the name is an error of
// the Other kind, found without waiting for the pipe's writer or the device's data.
class File final : public ReadWriteSeek {
 public:
  static IoResult<std::unique_ptr<File>> open(const std::filesystem::path& path, OpenMode mode);
  ~File() override;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  IoResult<std::size_t> read(std::span<std::uint8_t> out) override;
  IoResult<void> seek(std::uint64_t offset) override;
  IoResult<std::uint64_t> position() override;
  // A write to a file opened for reading only fails with the permission-denied kind.
  IoResult<std::size_t> write(std::span<const std::uint8_t> bytes) override;
  IoResult<void> flush() override { return {}; }
  IoResult<std::uint64_t> seek_end() override;
  IoResult<void> set_len(std::uint64_t length) override;
  IoResult<void> sync_all() override;

  int descriptor() const { return fd_; }

 private:
  explicit File(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace pdfkiln
