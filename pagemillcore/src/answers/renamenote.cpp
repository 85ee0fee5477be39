/*
 * Builds and reads the note that records a document's old file name: kPrefix, the name, then a
 * newline. recorded_name looks at no more than kReadSize bytes and gives an empty name when the
 * prefix is absent; length gives how many bytes the note takes; old_file_name produces the name to
 * record.
 */
#include "pagemillcore/src/answers/renamenote.h"

#include <algorithm>

#include "pdfkiln/src/pdf/pdfdoc.h"
#include "support/src/text_encoding.h"

namespace pagemillcore::answers {

std::string RenameNote::for_old_name(std::string_view old_name) {
  std::string note(kPrefix);
  note += old_name;
  note += '\n';
  return note;
}

bool RenameNote::starts_with_prefix(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= kPrefix.size() &&
         std::equal(kPrefix.begin(), kPrefix.end(), bytes.begin(),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

std::string RenameNote::recorded_name(std::span<const std::uint8_t> after_marker) {
  // Bytes past kReadSize are never looked at, so a longer name is cut at that bound.
  const auto read = after_marker.first(std::min(after_marker.size(), kReadSize));
  if (!starts_with_prefix(read)) return {};
  const auto name = read.subspan(kPrefix.size());
  const auto end = std::find(name.begin(), name.end(), std::uint8_t{'\n'});
  return std::string(name.begin(), end);
}

std::size_t RenameNote::length(std::span<const std::uint8_t> after_marker) {
  if (!starts_with_prefix(after_marker)) return 0;
  // The +1 counts the newline that ends the name; min keeps the length within the bytes given when
  // that newline is missing.
  return std::min(kPrefix.size() + recorded_name(after_marker).size() + 1, after_marker.size());
}

std::string old_file_name(const std::filesystem::path& path) {
  // The name as the client named it: the UTF-16 of the name's WTF-8 reading (see
  // protocol/src/os_string.h), where a lone surrogate is one unit, and so one U+FFFD.
  const pdfkiln::cos::Bytes name = pdfkiln::pdf::lossy_utf8_bytes(support::wtf8_to_utf16(path.filename().native()));
  return std::string(name.begin(), name.end());
}

}  // namespace pagemillcore::answers
