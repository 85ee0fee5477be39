#pragma once

#include <zlib.h>

#include <array>
#include <memory>
#include <optional>

#include "pdfkiln/src/io/reader.h"
#include "support/src/io_error.h"

namespace pdfkiln::cos {

// What a read makes of zlib data that stops inside its deflate data, more than its
// checksum missing: most readers take what came before as the whole, while a reader
// that must know the data to its end is told, after the bytes before the cut.
enum class CutFlateData { EndsQuietly, Fails };

// FlateDecode: zlib data from the stage below. Data that ends before the deflate end
// hands over what it decoded, logs once and then reads as ended, or fails as `cut`
// says. Data that lacks only its checksum counts as whole.
class FlateFilter final : public Reader {
 public:
  // Reads and checks the two header bytes at once, so a stream that is no zlib data
  // fails before anyone consumes it.
  static support::IoResult<std::unique_ptr<FlateFilter>> create(Reader& source,
                                                               CutFlateData cut = CutFlateData::EndsQuietly);
  ~FlateFilter() override;
  FlateFilter(const FlateFilter&) = delete;
  FlateFilter& operator=(const FlateFilter&) = delete;

  support::IoResult<std::size_t> read(std::span<std::uint8_t> out) override;

 private:
  FlateFilter(Reader& source, CutFlateData cut);

  // Whether the deflate data came to its end and only the checksum after it is missing.
  bool only_checksum_missing();

  Reader& source_;
  const CutFlateData cut_;
  z_stream zlib_{};
  bool zlib_ready_ = false;
  std::array<std::uint8_t, 4096> input_{};
  bool source_ended_ = false;
  bool ended_ = false;  // the deflate end, or draining after an early end
  std::optional<support::IoError> deferred_;  // reported after the bytes decoded before it
};

}  // namespace pdfkiln::cos
