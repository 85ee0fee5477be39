#pragma once

#include <cstdint>
#include <istream>

#include "cosforge/src/reader.h"

namespace Cos {

// The bytes of a stream that lie in a window of a file. Readers share the file's
// stream and leave its read position as they found it.
class StreamReaderFactory : public ReaderFactory {
 public:
  StreamReaderFactory(std::istream* stream, std::uint64_t offset, std::uint64_t length)
      : stream_(stream), offset_(offset), length_(length) {}

  std::unique_ptr<Reader> CreateReader() const override;
  std::unique_ptr<ReaderFactory> CopyFileWindow() const override;

 private:
  std::istream* stream_;  // not owned
  std::uint64_t offset_;
  std::uint64_t length_;
};

class StreamReader : public Reader {
 public:
  StreamReader(std::istream& stream, std::uint64_t begin, std::uint64_t end)
      : stream_(stream), position_(begin), end_(end) {}

  // StreamReaderError when the stream breaks while reading.
  std::size_t Read(char* buffer, std::size_t count) override;

 private:
  std::istream& stream_;
  std::uint64_t position_;
  std::uint64_t end_;
};

}  // namespace Cos
