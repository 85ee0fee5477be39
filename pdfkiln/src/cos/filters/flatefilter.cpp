/*
 * Decodes zlib-wrapped deflate data pulled from another Reader. create checks the two header bytes
 * and then hands them to zlib as its first input. read refills input_ from the source whenever
 * zlib has drained it. An error met after some bytes came out is parked in deferred_ and returned
 * by the next read. When the source runs dry before the deflate end, only_checksum_missing tries
 * copies of the zlib state to tell data short of only its checksum from data cut inside.
 */
#include "pdfkiln/src/cos/filters/flatefilter.h"

#include <algorithm>

#include "support/src/log.h"

namespace pdfkiln::cos {
namespace {

using support::IoError;
using support::IoKind;
using support::IoResult;

IoResult<void> check_zlib_header(std::uint8_t cmf, std::uint8_t flg) {
  // Example: the bytes 0x78 0x9C read as 0x789C are 30876, which is 31 times 996, so they pass.
  if ((cmf * 256u + flg) % 31 != 0) return IoError::with_kind(IoKind::InvalidData, "invalid zlib header checksum");
  // The low nibble must name deflate, the high nibble a window no larger than 2^15, and the
  // preset-dictionary flag must be clear.
  if ((cmf & 0x0f) != 8) return IoError::with_kind(IoKind::InvalidData, "unsupported zlib compression method");
  if ((cmf >> 4) > 7) return IoError::with_kind(IoKind::InvalidData, "invalid zlib window size");
  if ((flg & 0x20) != 0) return IoError::with_kind(IoKind::InvalidData, "zlib preset dictionary not supported");
  return {};
}

IoError zlib_error(const z_stream& zlib, int code) {
  const std::string text = zlib.msg != nullptr ? zlib.msg : "zlib error " + std::to_string(code);
  // Only a memory failure counts as Other; every other zlib code is reported as bad data.
  return IoError::with_kind(code == Z_MEM_ERROR ? IoKind::Other : IoKind::InvalidData, "corrupt deflate stream: " + text);
}

}  // namespace

FlateFilter::FlateFilter(Reader& source, CutFlateData cut) : source_(source), cut_(cut) {}

FlateFilter::~FlateFilter() {
  if (zlib_ready_) inflateEnd(&zlib_);
}

IoResult<std::unique_ptr<FlateFilter>> FlateFilter::create(Reader& source, CutFlateData cut) {
  std::unique_ptr<FlateFilter> filter(new FlateFilter(source, cut));
  const std::span header(filter->input_.data(), 2);
  TRY(read_exact(source, header));
  TRY(check_zlib_header(header[0], header[1]));
  if (inflateInit(&filter->zlib_) != Z_OK) return zlib_error(filter->zlib_, Z_MEM_ERROR);
  filter->zlib_ready_ = true;
  // The header bytes read above are given back to zlib, which parses the wrapper itself.
  filter->zlib_.next_in = filter->input_.data();
  filter->zlib_.avail_in = 2;
  return filter;
}

IoResult<std::size_t> FlateFilter::read(std::span<std::uint8_t> out) {
  if (deferred_) {
    IoError error = std::move(*deferred_);
    deferred_.reset();
    return error;
  }
  if (ended_ || out.empty()) return std::size_t{0};
  zlib_.next_out = out.data();
  // Capped so the count fits zlib's uInt; a larger buffer just gets a shorter read.
  zlib_.avail_out = static_cast<uInt>(std::min<std::size_t>(out.size(), 1u << 30));
  const uInt wanted = zlib_.avail_out;
  const auto produced = [&] { return static_cast<std::size_t>(wanted - zlib_.avail_out); };
  // An error after some output is held back so that those bytes arrive first.
  const auto fail = [&](IoError error) -> IoResult<std::size_t> {
    if (produced() == 0) return error;
    deferred_ = std::move(error);
    return produced();
  };
  while (zlib_.avail_out > 0) {
    if (zlib_.avail_in == 0 && !source_ended_) {
      auto count = source_.read(input_);
      if (!count.ok()) return fail(std::move(count).error());
      if (count.value() == 0) {
        source_ended_ = true;
      } else {
        zlib_.next_in = input_.data();
        zlib_.avail_in = static_cast<uInt>(count.value());
      }
    }
    const uInt before_in = zlib_.avail_in;
    const uInt before_out = zlib_.avail_out;
    const int status = inflate(&zlib_, Z_NO_FLUSH);
    if (status == Z_STREAM_END) {
      ended_ = true;
      break;
    }
    // Z_BUF_ERROR only means no progress was possible; the stuck tests below decide what that
    // means.
    if (status != Z_OK && status != Z_BUF_ERROR) return fail(zlib_error(zlib_, status));
    const bool stuck = zlib_.avail_in == before_in && zlib_.avail_out == before_out;
    // Output room and input both remained, yet zlib took and gave nothing: the data cannot go on.
    if (stuck && zlib_.avail_in > 0) return fail(zlib_error(zlib_, status));
    if (stuck && source_ended_ && zlib_.avail_in == 0) {
      support::log_error("pdfkiln::cos::flatefilter", "Unexpected end of stream in flate filter.");
      // Set before failing too, so after the error the filter reads as ended.
      ended_ = true;
      if (cut_ == CutFlateData::Fails && !only_checksum_missing())
        return fail(IoError::with_kind(IoKind::InvalidData, "corrupt deflate stream: the data is cut short"));
      break;
    }
  }
  return produced();
}

bool FlateFilter::only_checksum_missing() {
  // Copies of the state are given the rest of the checksum of what was decoded, as if
  // the first 0 to 3 of its bytes had come: only a state that waits for the checksum
  // alone takes it as its end. Four bytes cannot end a block and carry the whole
  // checksum after it as well.
  const uLong adler = zlib_.adler;
  const std::array<Bytef, 4> checksum = {static_cast<Bytef>(adler >> 24), static_cast<Bytef>(adler >> 16),
                                         static_cast<Bytef>(adler >> 8), static_cast<Bytef>(adler)};
  for (std::size_t come = 0; come < checksum.size(); ++come) {
    z_stream probe{};
    // A state that cannot be copied counts as cut short.
    if (inflateCopy(&probe, &zlib_) != Z_OK) return false;
    std::array<Bytef, 4> rest{};
    std::copy(checksum.begin() + static_cast<std::ptrdiff_t>(come), checksum.end(), rest.begin());
    std::array<Bytef, 64> out{};
    probe.next_in = rest.data();
    // Example: come = 1 feeds the last three checksum bytes, as if the first had already arrived.
    probe.avail_in = static_cast<uInt>(checksum.size() - come);
    probe.next_out = out.data();
    probe.avail_out = static_cast<uInt>(out.size());
    const bool ended = inflate(&probe, Z_FINISH) == Z_STREAM_END;
    inflateEnd(&probe);
    if (ended) return true;
  }
  return false;
}

}  // namespace pdfkiln::cos
