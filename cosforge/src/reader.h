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
};

}  // namespace Cos
