#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "pdfkiln/src/cos/object.h"
#include "support/src/result.h"

namespace pdfkiln {

// Where PDF syntax goes. Writes may fail like a file does; the writer stops at the
// first failure and leaves what it already wrote.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual IoResult<void> write(std::span<const std::uint8_t> bytes) = 0;
  IoResult<void> write(std::string_view text);
};

// A growable byte vector; never fails.
class VectorSink final : public ByteSink {
 public:
  using ByteSink::write;
  IoResult<void> write(std::span<const std::uint8_t> bytes) override;
  std::vector<std::uint8_t>& bytes() { return bytes_; }
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Depth 0 lays arrays and dictionaries out one element per line; deeper levels are compact.
IoResult<void> render_object(const cos::Object& object, ByteSink& sink, std::uint32_t depth);
IoResult<void> render_dictionary(const cos::Dictionary& dict, ByteSink& sink, std::uint32_t depth);
IoResult<void> render_array(const cos::Array& array, ByteSink& sink, std::uint32_t depth);
IoResult<void> render_stream(const cos::Stream& stream, ByteSink& sink);
IoResult<void> render_name(const cos::Name& name, ByteSink& sink);
IoResult<void> render_literal_string(std::span<const std::uint8_t> bytes, ByteSink& sink);
IoResult<void> render_hex_string(std::span<const std::uint8_t> bytes, ByteSink& sink);

// Top-level output into bytes; a File stream source stops after the dictionary.
std::vector<std::uint8_t> render_to_bytes(const cos::Object& object);
std::vector<std::uint8_t> render_to_bytes(const cos::Name& name);

}  // namespace pdfkiln
