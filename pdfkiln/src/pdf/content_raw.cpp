/*
 * Helpers for reading a content stream: one checks whether its decode keys can be read straight
 * from its dictionary, the other reads its raw bytes from the file in one go.
 */
#include "pdfkiln/src/pdf/content_raw.h"

#include <algorithm>

namespace pdfkiln::pdf {

bool decode_keys_direct(const cos::Stream& stream) {
  // A key given as a reference makes the answer false; a missing key does not.
  return std::ranges::none_of(kDecodeKeys, [&](const char* key) {
    const cos::Object* value = stream.dictionary.get(key);
    return value != nullptr && value->is_ref();
  });
}

std::optional<std::span<const std::uint8_t>> read_whole_raw(cos::Document& document, const cos::Stream& stream,
                                                            std::uint64_t length, cos::WholeDecoder& decoder) {
  // Returning none sends the caller to its own slower reading path, as any failure below does.
  if (stream.in_memory() || !document.file_box().is_full() || length > cos::WholeDecoder::kMostRawBytes)
    return std::nullopt;
  cos::ReadWriteSeekBox::ReadLoan loan(document.file_box(), "page_open_state");
  auto window = cos::StreamWindow::open(stream.source, &loan.reader(), length);
  if (!window.ok()) return std::nullopt;
  const auto raw = decoder.read_raw(window.value(), length);
  if (!raw.ok()) return std::nullopt;
  return raw.value();
}

}  // namespace pdfkiln::pdf
