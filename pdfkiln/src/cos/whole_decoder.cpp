/*
 * Decodes a stream's data in one pass for the FlateDecode and ASCII85Decode cases, keeping its
 * buffers and libdeflate decompressor from one call to the next. read_raw first pulls the raw
 * bytes into raw_. decode then runs the filters in order, each reading from the raw span or from
 * one stage buffer and writing into the other. inflate grows its output and starts over whenever
 * libdeflate reports too little room. Every span returned points into this object's buffers, so
 * the next call may overwrite it.
 */
#include "pdfkiln/src/cos/whole_decoder.h"

#include <libdeflate.h>

#include <algorithm>

#include "pdfkiln/src/cos/filters/ascii85.h"

namespace pdfkiln::cos {
namespace {

// Content compresses about three to one, and each time the room is short the inflate
// starts over: the first try gets room for more.
constexpr std::size_t kFirstInflateRatio = 8;
constexpr std::size_t kLeastInflateRoom = 4096;

bool is_plain(const DecodeParms& parms) { return parms.predictor == 1 && parms.bits_per_component == 8; }

}  // namespace

void WholeDecoder::FreeDecompressor::operator()(libdeflate_decompressor* decompressor) const {
  libdeflate_free_decompressor(decompressor);
}

WholeDecoder::WholeDecoder() = default;
WholeDecoder::~WholeDecoder() = default;
WholeDecoder::WholeDecoder(WholeDecoder&&) noexcept = default;
WholeDecoder& WholeDecoder::operator=(WholeDecoder&&) noexcept = default;

// Reads until `wanted` bytes have arrived or a read returns zero. raw_ only grows, so a later,
// shorter stream reuses the room, and the returned span covers only the bytes actually read.
support::IoResult<std::span<const std::uint8_t>> WholeDecoder::read_raw(Reader& window, std::uint64_t length) {
  const std::size_t wanted = std::min(length, kMostRawBytes);
  if (raw_.size() < wanted) raw_.resize(wanted);
  std::size_t got = 0;
  while (got < wanted) {
    const std::size_t count = TRY(window.read(std::span(raw_).subspan(got, wanted - got)));
    if (count == 0) break;
    got += count;
  }
  return std::span<const std::uint8_t>(raw_.data(), got);
}

std::optional<std::size_t> WholeDecoder::inflate(std::span<const std::uint8_t> in, std::uint64_t max_decoded,
                                                 Bytes& out) {
  if (!decompressor_) {
    decompressor_.reset(libdeflate_alloc_decompressor());
    if (!decompressor_) return std::nullopt;
  }
  // Example: 1,000 input bytes give 8,000 bytes of room, and the retries try 16,000, 32,000 and so
  // on, never past max_decoded. A buffer that is already larger from an earlier stream is kept as
  // it is.
  const std::uint64_t first_room = std::max<std::uint64_t>(in.size() * kFirstInflateRatio, kLeastInflateRoom);
  if (out.size() < first_room) out.resize(std::min(first_room, max_decoded));
  for (;;) {
    std::size_t decoded = 0;
    std::size_t consumed = 0;
    // Data after the end of the zlib data is passed over, as the chain passes it over.
    const libdeflate_result result = libdeflate_zlib_decompress_ex(decompressor_.get(), in.data(), in.size(),
                                                                   out.data(), out.size(), &consumed, &decoded);
    if (result == LIBDEFLATE_SUCCESS) return decoded;
    // Once the room has reached max_decoded, the data would decode to more than is allowed, so the
    // whole decode gives up.
    if (result != LIBDEFLATE_INSUFFICIENT_SPACE || out.size() >= max_decoded) return std::nullopt;
    out.resize(std::min<std::uint64_t>(out.size() * 2, max_decoded));
  }
}

std::optional<std::span<const std::uint8_t>> WholeDecoder::decode(const FilterList& filters,
                                                                  std::span<const std::uint8_t> raw,
                                                                  std::uint64_t max_decoded) {
  std::span<const std::uint8_t> data = raw;
  std::size_t next = 0;
  const DecodeParms defaults;
  for (std::size_t i = 0; i < filters.filters.size(); ++i) {
    const Object& filter = filters.filters[i];
    if (filter.is_null()) continue;
    const Name* name = filter.as_name();
    const DecodeParms& parms = i < filters.decode_parms.size() ? filters.decode_parms[i] : defaults;
    // Missing parameters count as the defaults; a predictor or another bit depth makes this
    // decoder return none.
    if (name == nullptr || !is_plain(parms)) return std::nullopt;
    // Two buffers are needed because a stage reads the previous stage's output while writing its
    // own; writing into the same Bytes could resize it under its input.
    Bytes& out = stages_[next];
    std::optional<std::size_t> decoded;
    if (name->view() == "FlateDecode") {
      decoded = inflate(data, max_decoded, out);
    } else if (name->view() == "ASCII85Decode") {
      decoded = ascii85_decode_whole(data, max_decoded, out);
    }
    // A filter name other than the two handled leaves decoded empty and ends here.
    if (!decoded) return std::nullopt;
    data = std::span<const std::uint8_t>(out.data(), *decoded);
    next = 1 - next;
  }
  // Checked again because a buffer kept from an earlier stream may exceed max_decoded, and with no
  // filters, or only null ones, the raw data is returned unchanged.
  if (data.size() > max_decoded) return std::nullopt;
  return data;
}

}  // namespace pdfkiln::cos
