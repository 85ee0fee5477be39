#include "pagemill/src/undo/tail.h"

#include <array>
#include <limits>
#include <optional>
#include <string_view>

#include "pdfkiln/src/cos/parser.h"
#include "pdfkiln/src/cos/xreftable.h"
#include "pdfkiln/src/reversereader.h"

namespace pagemill::server {
namespace {

constexpr std::string_view kStartXref = "startxref";
constexpr std::string_view kEndOfFile = "%%EOF";
// Enough for the white space, twenty digits and "%%EOF" that a writer puts there.
constexpr std::size_t kTrailerTail = 256;

bool is_pdf_white_space(char byte) {
  return byte == 0 || byte == '\t' || byte == '\n' || byte == '\f' || byte == '\r' || byte == ' ';
}

std::string_view skip_white_space(std::string_view text) {
  while (!text.empty() && is_pdf_white_space(text.front())) text.remove_prefix(1);
  return text;
}

// The offset named by "startxref" at `at`, when its digits and "%%EOF" follow: none
// when the write that put them there was cut off.
support::IoResult<std::optional<std::uint64_t>> complete_startxref(pdfkiln::ReadWriteSeek& file, std::uint64_t at) {
  TRY(file.seek(at + kStartXref.size()));
  std::array<std::uint8_t, kTrailerTail> buffer{};
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    const std::size_t read = TRY(file.read(std::span(buffer).subspan(filled)));
    if (read == 0) break;
    filled += read;
  }
  std::string_view rest = skip_white_space(std::string_view(reinterpret_cast<const char*>(buffer.data()), filled));
  std::uint64_t offset = 0;
  std::size_t digits = 0;
  for (; digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9'; ++digits) {
    const std::uint64_t digit = static_cast<std::uint64_t>(rest[digits] - '0');
    if (offset > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::optional<std::uint64_t>();
    offset = offset * 10 + digit;
  }
  if (digits == 0 || !skip_white_space(rest.substr(digits)).starts_with(kEndOfFile))
    return std::optional<std::uint64_t>();
  return std::optional<std::uint64_t>(offset);
}

}  // namespace

support::IoResult<bool> only_our_update_follows(pdfkiln::ReadWriteSeek& file, std::uint64_t marker_offset,
                                                std::uint64_t update_start) {
  const auto last = TRY(pdfkiln::reverse_find(
      file, std::span(reinterpret_cast<const std::uint8_t*>(kStartXref.data()), kStartXref.size())));
  if (!last || *last < update_start) return true;
  const std::optional<std::uint64_t> named = TRY(complete_startxref(file, *last));
  if (!named) return true;

  TRY(file.seek(0));
  pdfkiln::BufferedReader reader(file);
  const auto header = pdfkiln::cos::read_header(reader);
  const std::uint64_t header_offset = header ? header->offset : 0;
  const std::uint64_t room = std::numeric_limits<std::uint64_t>::max() - header_offset;
  if (*named > room || header_offset + *named < update_start) return false;
  TRY(reader.seek(header_offset + *named));
  const auto section = pdfkiln::cos::read_xref_section(reader, "");
  if (!section.ok()) return false;
  const std::uint64_t prev = pdfkiln::cos::prev_offset(section.value().trailer).value_or(0);
  return prev <= room && header_offset + prev < marker_offset;
}

}  // namespace pagemill::server
