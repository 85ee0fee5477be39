#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "pdfkiln/src/io/byteio.h"
#include "pdfkiln/src/cos/object.h"
#include "pdfkiln/src/cos/resolver.h"

namespace pdfkiln::testing {

// Objects by number; everything else is null.
class MapResolver final : public cos::Resolver {
 public:
  std::map<std::uint64_t, cos::Object> objects;
  Result<cos::Object> get_object(cos::IndirectId id) override {
    const auto found = objects.find(id.object);
    return found == objects.end() ? cos::Object() : found->second;
  }
};

// A memory file that counts the reads, writes and syncs made on it. The counts are
// shared, so they can still be read after a document has taken the file over.
class CountingFile final : public ReadWriteSeek {
 public:
  explicit CountingFile(std::vector<std::uint8_t> bytes) : inner_(std::move(bytes)) {}
  explicit CountingFile(std::string_view text) : CountingFile(std::vector<std::uint8_t>(text.begin(), text.end())) {}

  IoResult<std::size_t> read(std::span<std::uint8_t> out) override {
    ++*reads;
    return inner_.read(out);
  }
  IoResult<void> seek(std::uint64_t offset) override { return inner_.seek(offset); }
  IoResult<std::uint64_t> position() override { return inner_.position(); }
  IoResult<std::size_t> write(std::span<const std::uint8_t> bytes) override {
    ++*writes;
    return inner_.write(bytes);
  }
  IoResult<void> flush() override { return {}; }
  IoResult<std::uint64_t> seek_end() override { return inner_.seek_end(); }
  IoResult<void> sync_all() override {
    ++*syncs;
    return {};
  }
  const std::vector<std::uint8_t>& bytes() const { return inner_.bytes(); }

  const std::shared_ptr<int> reads = std::make_shared<int>(0);
  const std::shared_ptr<int> writes = std::make_shared<int>(0);
  const std::shared_ptr<int> syncs = std::make_shared<int>(0);

 private:
  MemoryFile inner_;
};

}  // namespace pdfkiln::testing
