#include "pagemill/src/stamp/pdf_a_claim.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <string_view>

#include "pdfkiln/src/cos/doc.h"
#include "pdfkiln/src/cos/path_read.h"
#include "pdfkiln/src/cos/stream.h"

namespace pagemill::stamp {

namespace cos = pdfkiln::cos;

namespace {

// Metadata of a document is a few kilobytes; a packet far beyond this is not read.
constexpr std::uint64_t kMostMetadataBytes = std::uint64_t{16} << 20;

// The PDF/A identification schema, under whatever prefix the packet binds to it.
constexpr std::string_view kIdentificationNamespace = "http://www.aiim.org/pdfa/ns/id/";

std::optional<std::string> metadata_text(cos::Document& document) {
  auto entry = cos::get_at_path(document, document.trailer(), cos::KeyPath{"Root", "Metadata"});
  if (!entry.ok()) return std::nullopt;
  auto metadata = document.resolve(std::move(entry).value());
  if (!metadata.ok() || metadata.value().as_stream() == nullptr) return std::nullopt;
  cos::Object stream = std::move(metadata).value();
  if (!cos::load_stream_into_memory(document, stream).ok()) return std::nullopt;
  auto bytes = cos::decode_stream_to_bytes(*stream.as_stream(), nullptr, document, kMostMetadataBytes);
  if (!bytes.ok()) return std::nullopt;
  return std::string(bytes.value().begin(), bytes.value().end());
}

// The values read here are a namespace and a word or two: a value is looked for no
// further than this, so that a packet made of opened quotes is read in linear time.
constexpr std::size_t kLongestValue = 256;

bool is_name_character(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-' || c == '.';
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::size_t after_spaces(std::string_view text, std::size_t at) {
  while (at < text.size() && is_space(text[at])) ++at;
  return at;
}

std::string_view trimmed(std::string_view text) {
  const std::size_t first = after_spaces(text, 0);
  std::size_t end = text.size();
  while (end > first && is_space(text[end - 1])) --end;
  return text.substr(first, end - first);
}

// The text from `at` up to `end`, when `end` stands close enough behind it.
std::optional<std::string_view> text_up_to(std::string_view text, std::size_t at, char end) {
  const std::string_view window = text.substr(std::min(at, text.size()), kLongestValue);
  const std::size_t found = window.find(end);
  if (found == std::string_view::npos) return std::nullopt;
  return window.substr(0, found);
}

// The quoted value of an attribute whose name ends before `at`: "=" and a quote,
// white space around them.
std::optional<std::string_view> attribute_value(std::string_view text, std::size_t at) {
  at = after_spaces(text, at);
  if (at >= text.size() || text[at] != '=') return std::nullopt;
  at = after_spaces(text, at + 1);
  if (at >= text.size() || (text[at] != '"' && text[at] != '\'')) return std::nullopt;
  return text_up_to(text, at + 1, text[at]);
}

// The prefix the packet binds to the identification schema.
std::optional<std::string_view> identification_prefix(std::string_view packet) {
  constexpr std::string_view kBinding = "xmlns:";
  for (std::size_t at = packet.find(kBinding); at != std::string_view::npos; at = packet.find(kBinding, at + 1)) {
    const std::size_t start = at + kBinding.size();
    std::size_t end = start;
    while (end < packet.size() && is_name_character(packet[end])) ++end;
    if (end > start && attribute_value(packet, end) == kIdentificationNamespace)
      return packet.substr(start, end - start);
  }
  return std::nullopt;
}

// The value of the property `name` of the schema under `prefix`, written as an
// attribute or as the text of an element.
std::optional<std::string_view> property(std::string_view packet, std::string_view prefix, std::string_view name) {
  const std::string qualified = std::string(prefix) + ":" + std::string(name);
  for (std::size_t at = packet.find(qualified); at != std::string_view::npos; at = packet.find(qualified, at + 1)) {
    const std::size_t end = at + qualified.size();
    const char before = at == 0 ? ' ' : packet[at - 1];
    // Part of a longer name, or the closing tag of an element.
    if ((end < packet.size() && is_name_character(packet[end])) || is_name_character(before) || before == ':' ||
        before == '/')
      continue;
    if (before != '<') {
      if (const auto value = attribute_value(packet, end)) return trimmed(*value);
      continue;
    }
    const auto tag = text_up_to(packet, end, '>');
    if (!tag) continue;
    if (const auto text = text_up_to(packet, end + tag->size() + 1, '<')) return trimmed(*text);
  }
  return std::nullopt;
}

// "PDF/A-1B" for the part and conformance the packet claims.
std::optional<std::string> claimed_part(std::string_view packet) {
  const auto prefix = identification_prefix(packet);
  if (!prefix) return std::nullopt;
  // A part is a number, a conformance level a letter; anything else is told as no
  // level at all, and a claim of no readable part as none.
  const auto part = property(packet, *prefix, "part");
  const auto digit = [](unsigned char c) { return std::isdigit(c) != 0; };
  if (!part || part->empty() || part->size() > 2 || !std::ranges::all_of(*part, digit)) return std::nullopt;
  std::string conformance(property(packet, *prefix, "conformance").value_or(""));
  if (conformance.size() != 1 || std::isalpha(static_cast<unsigned char>(conformance[0])) == 0) conformance.clear();
  std::ranges::transform(conformance, conformance.begin(), [](unsigned char c) { return std::toupper(c); });
  return "PDF/A-" + std::string(*part) + conformance;
}

}  // namespace

std::optional<std::string> lost_pdf_a_claim(cos::Document& document, bool stamped) {
  const auto packet = metadata_text(document);
  if (!packet) return std::nullopt;
  const auto claim = claimed_part(*packet);
  if (!claim) return std::nullopt;
  return fmt::format(
      "it claims {}, which the stamped file no longer meets: {}its document information tells a new "
      "modification date that its XMP metadata does not",
      *claim, stamped ? "its stamps are drawn in a standard font that is not embedded, and " : "");
}

}  // namespace pagemill::stamp
