#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pdfkiln/src/cos/filters/flatefilter.h"
#include "pdfkiln/src/cos/object.h"
#include "pdfkiln/src/cos/resolver.h"
#include "pdfkiln/src/io/reader.h"
#include "pdfkiln/src/limits.h"

namespace pdfkiln::cos {

// A missing or unusable /Length: the window then runs to the end of the file.
inline constexpr std::uint64_t kUnboundedLength = std::numeric_limits<std::uint64_t>::max();

// /Length of a stream dictionary, references followed; kUnboundedLength (with a
// warning) when it cannot be read.
std::uint64_t stream_length(const Dictionary& dictionary, Resolver& resolver);

// A stream of `data` as it is: no filter, its /Length the data's.
Stream unfiltered_stream(std::span<const std::uint8_t> data);

// Turns a File source into InMemory holding `length` bytes read from its offset in
// `file`; an InMemory source is left as it is. On failure the source stays File.
IoResult<void> load_into_memory(Stream& stream, SeekReader& file, std::uint64_t length);

// The raw data of one stream. Borrows the source and the file reader.
class StreamWindow final : public Reader {
 public:
  // For a File source `file` is positioned at the data first; for InMemory data it is
  // not touched (and may be null).
  static IoResult<StreamWindow> open(const StreamSource& source, SeekReader* file, std::uint64_t length);

  IoResult<std::size_t> read(std::span<std::uint8_t> out) override;

 private:
  StreamWindow(const StreamSource& source, SeekReader* file, std::uint64_t end)
      : source_(&source), file_(file), end_(end) {}

  const StreamSource* source_;
  SeekReader* file_;
  std::uint64_t position_ = 0;
  std::uint64_t end_;
};

struct DecodeParms {
  std::uint8_t predictor = 1;
  std::uint8_t bits_per_component = 8;
  std::uint64_t columns = 1;
  bool early_change = true;

  // Never fails: a key that cannot be read keeps its default.
  static DecodeParms from_dictionary(const Dictionary& dictionary, Resolver& resolver);
  // One element of a /DecodeParms array.
  static Result<DecodeParms> from_object(const Object& object, Resolver& resolver);

  // "DecodeParms { predictor: 2, bits_per_component: 8, columns: 4, early_change: true }"
  std::string text() const;

  friend bool operator==(const DecodeParms&, const DecodeParms&) = default;
};

// A bad element becomes the default parameters, so it never stops decoding.
std::vector<DecodeParms> collect_decode_parms(const Array& array, Resolver& resolver);

// /Filter (each element resolved) and /DecodeParms of one stream, paired by position.
struct FilterList {
  std::vector<DecodeParms> decode_parms;
  std::vector<Object> filters;
};

Result<FilterList> read_filter_list(const Dictionary& dictionary, Resolver& resolver);

// Receives the decoded data as a reader. Reads fail where the data is damaged; the
// consumer decides what to keep of what came before.
using StreamConsumer = std::function<Result<void>(Reader& decoded)>;

// Builds the decode stages over `window` and calls the consumer exactly once with the
// last of them. Failures while building (filter names, predictor values, the zlib
// header) are returned before the consumer runs; the consumer's own result is
// returned unchanged. The consumer sees at most `max_decoded` bytes: a read beyond
// them fails with invalid data. Flate data cut short ends or fails as `cut` says.
Result<void> decode_stream(const FilterList& filters, Reader& window, const StreamConsumer& consumer,
                           std::uint64_t max_decoded = limits::kMaxDecodedSize,
                           CutFlateData cut = CutFlateData::EndsQuietly);

// Decoded data read to its end, or up to the failure that ended it early; the bytes
// before such a failure are kept.
struct DecodedBytes {
  Bytes data;
  std::optional<IoError> failure;
};
DecodedBytes read_until_failure(Reader& decoded);

// A stream's whole decoded data in memory, with /Length, /Filter and /DecodeParms
// resolved through `resolver`. `file` may be null for an InMemory stream. Any
// failure, also one in the middle of the data, is returned.
Result<Bytes> decode_stream_to_bytes(const Stream& stream, SeekReader* file, Resolver& resolver,
                                     std::uint64_t max_decoded = limits::kMaxDecodedSize);

}  // namespace pdfkiln::cos
