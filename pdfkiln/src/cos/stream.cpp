/*
 * Reads the /Length of a stream and gives access to its raw, still-filtered bytes. stream_length
 * takes a direct number first, then a path read that follows references, and falls back to
 * kUnboundedLength. load_into_memory turns a file-backed source into bytes held in memory.
 * StreamWindow::open positions the file and fixes the end of the window. read then serves at most
 * that many bytes, either by copying from memory or by reading from the file where it stands, so
 * nothing else may move the file between open and the reads.
 */
#include "pdfkiln/src/cos/stream.h"

#include <algorithm>
#include <cstring>

#include "pdfkiln/src/cos/path_read.h"
#include "support/src/log.h"

namespace pdfkiln::cos {

namespace {
// Bytes added per step in load_into_memory. For a length of 150000, the steps are 65536, 65536 and
// 18928.
constexpr std::uint64_t kLoadStep = 65536;
}  // namespace

Stream unfiltered_stream(std::span<const std::uint8_t> data) {
  // The bytes are copied into the stream, and /Length is set to their count.
  return Stream{Dictionary{{"Length", data.size()}}, InMemory{Bytes(data.begin(), data.end())}};
}

std::uint64_t stream_length(const Dictionary& dictionary, Resolver& resolver) {
  // Nearly every /Length is a number given directly, read here without the path walk.
  if (const Object* value = dictionary.get("Length"))
    if (const Number* number = value->number()) return number->saturating_u64();
  // The path read also handles a /Length given as a reference, which the direct check above passes
  // over.
  if (const auto length = get_u64_at_path(resolver, dictionary, KeyPath{"Length"}); length.ok()) return length.value();
  support::log_warn("pdfkiln::cos::stream", "Stream's dictionary does not contain a /Length. {}", dictionary.text());
  // The warning names the whole dictionary, so the stream can be found in the log.
  return kUnboundedLength;
}

IoResult<void> load_into_memory(Stream& stream, SeekReader& file, std::uint64_t length) {
  const auto* source = std::get_if<FileSource>(&stream.source);
  // An InMemory source already holds its data, so `file` is not touched and the call succeeds.
  if (source == nullptr) return {};
  TRY(file.seek(source->offset));
  // Grown step by step, so a /Length far beyond the file costs no more than the file.
  Bytes data;
  // If any read fails, the function returns before the assignment below, so the source stays File
  // and nothing is half-loaded.
  while (data.size() < length) {
    // For a length of 100000, the first step is 65536 and the second is 34464.
    const std::size_t step = std::min<std::uint64_t>(kLoadStep, length - data.size());
    data.resize(data.size() + step);
    TRY(read_exact(file, std::span(data).last(step)));
  }
  stream.source = InMemory{std::move(data)};
  return {};
}

IoResult<StreamWindow> StreamWindow::open(const StreamSource& source, SeekReader* file, std::uint64_t length) {
  if (const auto* in_file = std::get_if<FileSource>(&source)) {
    // A File source cannot be read without a reader, so this is reported as bad input.
    if (file == nullptr) return IoError::with_kind(IoKind::InvalidInput, "stream data lies in a file that was not given");
    TRY(file->seek(in_file->offset));
    // The end of a file window is not limited here; reads stop early only when the file itself
    // returns no more bytes.
    return StreamWindow(source, file, length);
  }
  // The window never reaches past the data it holds.
  const std::uint64_t held = std::get<InMemory>(source).bytes.size();
  // For a length of 100 over 40 held bytes, the end is 40, so the memcpy in read stays inside the
  // data.
  return StreamWindow(source, file, std::min(length, held));
}

IoResult<std::size_t> StreamWindow::read(std::span<std::uint8_t> out) {
  // position_ counts from the start of the window, not from the file offset. With end_ 40,
  // position_ 30 and a 16-byte `out`, wanted is 10.
  const std::size_t wanted = std::min<std::uint64_t>(out.size(), end_ - position_);
  // A result of zero means the end of the window, or an empty `out`.
  if (wanted == 0) return std::size_t{0};
  std::size_t count = 0;
  if (const auto* memory = std::get_if<InMemory>(source_)) {
    std::memcpy(out.data(), memory->bytes.data() + position_, wanted);
    count = wanted;
  } else {
    // A file read may return fewer bytes than wanted, so the position advances only by what came
    // back.
    count = TRY(file_->read(out.first(wanted)));
  }
  position_ += count;
  return count;
}

}  // namespace pdfkiln::cos
