#pragma once

#include <cstddef>
#include <memory>

namespace Cos {

// A source of a stream's bytes, read once from the first byte on.
class Reader {
 public:
  virtual ~Reader() = default;
  // Copies up to `count` bytes into `buffer`; 0 at the end.
  virtual std::size_t Read(char* buffer, std::size_t count) = 0;
};

// Makes any number of readers over the same bytes.
class ReaderFactory {
 public:
  virtual ~ReaderFactory() = default;
  virtual std::unique_ptr<Reader> CreateReader() const = 0;
  // A factory over the same window of a file, or null when the bytes do not come from
  // a file: only file-backed streams can be cloned.
  virtual std::unique_ptr<ReaderFactory> CopyFileWindow() const { return nullptr; }
};

}  // namespace Cos
