#pragma once

#include <zlib.h>

#include <array>
#include <memory>
#include <optional>

#include "pdfkiln/src/io/reader.h"
#include "support/src/io_error.h"

namespace pdfkiln::cos {

// FlateDecode: zlib data from the stage below. Data that ends before the deflate end
// hands over what it decoded, logs once and then reads as ended.
class FlateFilter final : public Reader {
 public:
  // Reads and checks the two header bytes at once, so a stream that is no zlib data
  // fails before anyone consumes it.
  static support::IoResult<std::unique_ptr<FlateFilter>> create(Reader& source);
  ~FlateFilter() override;
  FlateFilter(const FlateFilter&) = delete;
  FlateFilter& operator=(const FlateFilter&) = delete;

  support::IoResult<std::size_t> read(std::span<std::uint8_t> out) override;

 private:
  explicit FlateFilter(Reader& source);

  Reader& source_;
  z_stream zlib_{};
  bool zlib_ready_ = false;
  std::array<std::uint8_t, 4096> input_{};
  bool source_ended_ = false;
  bool ended_ = false;  // the deflate end, or draining after an early end
  std::optional<support::IoError> deferred_;  // reported after the bytes decoded before it
};

}  // namespace pdfkiln::cos
