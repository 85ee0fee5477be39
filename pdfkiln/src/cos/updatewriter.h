#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "pdfkiln/src/cos/hashingpassthrough.h"
#include "pdfkiln/src/cos/object.h"
#include "pdfkiln/src/render.h"

namespace pdfkiln::cos {

// Where an update goes: the end of a document's file, behind a write buffer.
class UpdateSink : public ByteSink {
 public:
  // The file's position once every buffered byte has reached the file.
  virtual IoResult<std::uint64_t> position() = 0;
  // Pushes the buffer, then flushes the file.
  virtual IoResult<void> flush() = 0;
};

// An update sink over a BufferedStream of a document's file. The file is asked for its
// position once; after that the sink counts what it wrote, so that the offset of every
// object does not push the buffer to the file and ask the file again.
template <class Buffered>
class BufferedUpdateSink final : public UpdateSink {
 public:
  explicit BufferedUpdateSink(Buffered& stream) : stream_(stream) {}
  using ByteSink::write;
  IoResult<void> write(std::span<const std::uint8_t> bytes) override {
    auto written = stream_.write_all(bytes);
    if (!written.ok()) {
      position_.reset();  // part of the bytes may have reached the file
      return written;
    }
    if (position_) *position_ += bytes.size();
    return {};
  }
  IoResult<std::uint64_t> position() override {
    if (!position_) position_ = TRY(stream_.position());
    return *position_;
  }
  IoResult<void> flush() override { return stream_.flush(); }

 private:
  Buffered& stream_;
  std::optional<std::uint64_t> position_;
};

struct PdfVersion {
  std::uint8_t major = 1;
  std::uint8_t minor = 4;
};

// The parts of a document that one update reads and changes.
struct UpdateTarget {
  std::uint64_t header_offset = 0;
  std::uint64_t last_xref_offset = 0;  // 0: the file has no cross-reference data
  PdfVersion version;
  bool has_classic_table = false;  // any section of the file is a classic table
  Dictionary& trailer;
  std::uint64_t& next_object_number;
};

struct ChangedObject {
  IndirectId id;
  const Object* object;
};

// Appends one incremental update holding `changed` (borrowed; any order) and returns
// the new section's offset. The caller commits the changes and records the offset.
// On failure the trailer and next_object_number keep what was already done to them.
IoResult<std::uint64_t> write_update(UpdateTarget& target, std::vector<ChangedObject> changed,
                                     UpdateSink& sink);

// The value's lowest `width` bytes, most significant first.
std::vector<std::uint8_t> be_field_bytes(std::uint64_t value, std::size_t width);

// Runs (first number, count) of numbers that follow each other by one, in list order.
std::vector<std::pair<std::uint64_t, std::uint64_t>> xref_subsections(std::span<const std::uint64_t> numbers);

// An object stream of `count` objects: `header` holds "number offset\n" per object,
// `body` the objects themselves.
IoResult<Stream> write_object_stream(std::span<const std::uint8_t> body, std::span<const std::uint8_t> header,
                                     std::size_t count);

// Replaces /ID by [kept first element, digest of the update and of the old /ID].
void set_update_id(Dictionary& trailer, UpdateDigest& digest);

}  // namespace pdfkiln::cos
