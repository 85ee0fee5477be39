// The chain of decode stages between a stream's raw data and its consumer.
#include <fmt/format.h>

#include <array>
#include <memory>

#include "pdfkiln/src/cos/filters/ascii85filter.h"
#include "pdfkiln/src/cos/filters/flatefilter.h"
#include "pdfkiln/src/cos/filters/hexfilter.h"
#include "pdfkiln/src/cos/filters/lzwfilter.h"
#include "pdfkiln/src/cos/filters/predictor.h"
#include "pdfkiln/src/cos/stream.h"
#include "pdfkiln/src/limits.h"
#include "support/src/log.h"
#include "support/src/text_encoding.h"

namespace pdfkiln::cos {

namespace {

constexpr std::string_view kStreamDecodeTarget = "pdfkiln::cos::stream";

using Stages = std::vector<std::unique_ptr<Reader>>;

// Passes at most `limit` bytes; one more byte from below is invalid data.
class DecodedLimit final : public Reader {
 public:
  DecodedLimit(Reader& source, std::uint64_t limit) : source_(source), left_(limit), limit_(limit) {}

  IoResult<std::size_t> read(std::span<std::uint8_t> out) override {
    if (out.empty()) return std::size_t{0};
    if (left_ == 0) {
      std::uint8_t probe = 0;
      if (TRY(source_.read(std::span(&probe, 1))) == 0) return std::size_t{0};
      return IoError::with_kind(IoKind::InvalidData,
                                fmt::format("decoded stream data is larger than {} bytes", limit_));
    }
    const std::size_t count = TRY(source_.read(out.first(std::min<std::uint64_t>(out.size(), left_))));
    left_ -= count;
    return count;
  }

 private:
  Reader& source_;
  std::uint64_t left_;
  const std::uint64_t limit_;
};

bool is_unimplemented_filter(std::string_view name) {
  return name == "DCTDecode" || name == "JPXDecode" || name == "JBIG2Decode" || name == "CCITTFaxDecode" ||
         name == "RunLengthDecode";
}

// Adds a PNG predictor stage, or none for plain bytes.
Result<void> apply_predictor(Stages& stages, const DecodeParms& parms) {
  if (parms.bits_per_component == 8 && parms.predictor == 1) return {};
  if (parms.bits_per_component != 8 || parms.predictor < 10) {
    support::log_error(kStreamDecodeTarget, "Unimplemented /Predictor {}", parms.text());
    return PdfError::unimplemented("/Predictor " + parms.text());
  }
  // A row of no samples, or one too large to hold, cannot be decoded.
  if (parms.columns == 0 || parms.columns > limits::kMaxPredictorColumns) {
    return IoError::with_kind(IoKind::InvalidData, "Bad /Columns in " + parms.text());
  }
  stages.push_back(std::make_unique<PngPredictor>(*stages.back(), parms.columns));
  return {};
}

// Adds the stage of one filter, or nothing for a null filter.
Result<void> add_filter_stage(Stages& stages, const Object& filter, const DecodeParms& parms, CutFlateData cut) {
  if (filter.is_null()) return {};
  const Name* name = filter.as_name();
  if (name == nullptr) {
    const std::string text = filter.text();
    support::log_error(kStreamDecodeTarget, "Bad /Filter /{}", text);
    return IoError::with_kind(IoKind::InvalidData, "Bad /Filter " + text);
  }
  Reader& below = *stages.back();
  const std::string_view bytes = name->view();
  if (bytes == "FlateDecode") {
    stages.push_back(TRY(FlateFilter::create(below, cut)));
  } else if (bytes == "LZWDecode") {
    stages.push_back(std::make_unique<LzwFilter>(below, parms.early_change));
  } else if (bytes == "ASCII85Decode") {
    stages.push_back(std::make_unique<Ascii85Filter>(below));
  } else if (bytes == "ASCIIHexDecode") {
    stages.push_back(std::make_unique<HexFilter>(below));
  } else {
    const std::string shown = support::lossy_utf8(bytes);
    if (is_unimplemented_filter(bytes)) {
      support::log_error(kStreamDecodeTarget, "Unimplemented /Filter /{}", shown);
      return PdfError::unimplemented("/Filter /" + shown);
    }
    support::log_error(kStreamDecodeTarget, "Bad /Filter /{}", shown);
    return IoError::with_kind(IoKind::InvalidData, "Bad /Filter /" + shown);
  }
  return apply_predictor(stages, parms);
}

// Borrows a reader that the chain does not own (the window).
class Borrowed final : public Reader {
 public:
  explicit Borrowed(Reader& reader) : reader_(reader) {}
  IoResult<std::size_t> read(std::span<std::uint8_t> out) override { return reader_.read(out); }

 private:
  Reader& reader_;
};

}  // namespace

Result<void> decode_stream(const FilterList& filters, Reader& window, const StreamConsumer& consumer,
                           std::uint64_t max_decoded, CutFlateData cut) {
  // A page's content stream often has no filter: its window is read as it is, without
  // a chain of stages built around it.
  if (filters.filters.empty()) {
    DecodedLimit limited(window, max_decoded);
    return consumer(limited);
  }
  // Each stage reads the one before it, so they are kept in order and dropped together.
  Stages stages;
  stages.push_back(std::make_unique<Borrowed>(window));
  const DecodeParms defaults;
  for (std::size_t i = 0; i < filters.filters.size(); ++i) {
    const DecodeParms& parms = i < filters.decode_parms.size() ? filters.decode_parms[i] : defaults;
    TRY(add_filter_stage(stages, filters.filters[i], parms, cut));
  }
  DecodedLimit limited(*stages.back(), max_decoded);
  return consumer(limited);
}

DecodedBytes read_until_failure(Reader& decoded) {
  // Read through a buffer on the stack and appended: a page's content is often a few
  // dozen bytes, and growing the result by a large zeroed step per read cost more than
  // the decode itself, twice per page.
  constexpr std::size_t kStep = 16384;
  std::array<std::uint8_t, kStep> step;
  DecodedBytes read;
  for (;;) {
    auto count = decoded.read(step);
    if (!count.ok()) {
      read.failure = std::move(count).error();
      return read;
    }
    if (count.value() == 0) return read;
    read.data.insert(read.data.end(), step.begin(), step.begin() + static_cast<std::ptrdiff_t>(count.value()));
  }
}

Result<Bytes> decode_stream_to_bytes(const Stream& stream, SeekReader* file, Resolver& resolver,
                                     std::uint64_t max_decoded) {
  const std::uint64_t length = stream_length(stream.dictionary, resolver);
  const FilterList filters = TRY(read_filter_list(stream.dictionary, resolver));
  StreamWindow window = TRY(StreamWindow::open(stream.source, file, length));
  Bytes data;
  const auto collect = [&data](Reader& decoded) -> Result<void> {
    DecodedBytes read = read_until_failure(decoded);
    if (read.failure) return std::move(*read.failure);
    data = std::move(read.data);
    return {};
  };
  TRY(decode_stream(filters, window, collect, max_decoded));
  return data;
}

}  // namespace pdfkiln::cos
