#pragma once

#include <memory>
#include <string>

#include "cosforge/src/reader.h"

namespace Cos {

// Stream bytes held in memory, shared by the factory and every reader it made: the
// bytes live until the last of them is gone.
class MemReaderFactory : public ReaderFactory {
 public:
  explicit MemReaderFactory(std::string bytes);
  std::unique_ptr<Reader> CreateReader() const override;

 private:
  std::shared_ptr<const std::string> bytes_;
};

class MemReader : public Reader {
 public:
  explicit MemReader(std::shared_ptr<const std::string> bytes);
  std::size_t Read(char* buffer, std::size_t count) override;

 private:
  std::shared_ptr<const std::string> bytes_;
  std::size_t position_ = 0;
};

}  // namespace Cos
