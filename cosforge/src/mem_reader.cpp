/*
 * Serves stream bytes from memory: the factory wraps them in one shared string, and each reader it
 * creates keeps its own position, starting at 0, over those same bytes.
 */
#include "cosforge/src/mem_reader.h"

#include <algorithm>

namespace Cos {

MemReaderFactory::MemReaderFactory(std::string bytes)
    : bytes_(std::make_shared<const std::string>(std::move(bytes))) {}

std::unique_ptr<Reader> MemReaderFactory::CreateReader() const { return std::make_unique<MemReader>(bytes_); }

MemReader::MemReader(std::shared_ptr<const std::string> bytes) : bytes_(std::move(bytes)) {}

std::size_t MemReader::Read(char* buffer, std::size_t count) {
  // position_ never passes the size, so the subtraction can't wrap; once the bytes are used up,
  // Read returns 0.
  const std::size_t copied = std::min(count, bytes_->size() - position_);
  std::copy_n(bytes_->data() + position_, copied, buffer);
  position_ += copied;
  return copied;
}

}  // namespace Cos
