#include "pagemill/src/stamp/pdf_a_claim.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <string_view>

#include "pdfkiln/src/cos/doc.h"
#include "pdfkiln/src/cos/path_read.h"
#include "pdfkiln/src/cos/stream.h"

namespace pagemill::server {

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

std::string escaped(std::string_view prefix) {
  std::string pattern;
  for (const char c : prefix) {
    if (c == '.') pattern += '\\';
    pattern += c;
  }
  return pattern;
}

// The value of the property `name` of the schema under `prefix`, written as an
// attribute or as an element.
std::optional<std::string> property(const std::string& packet, const std::string& prefix, std::string_view name) {
  const std::string qualified = escaped(prefix) + ":" + std::string(name);
  const std::regex attribute(qualified + R"re(\s*=\s*["']\s*([^"'<]*?)\s*["'])re");
  const std::regex element("<" + qualified + R"re(>\s*([^<]*?)\s*</)re" + qualified + ">");
  std::smatch match;
  if (std::regex_search(packet, match, attribute) || std::regex_search(packet, match, element)) return match[1];
  return std::nullopt;
}

// "PDF/A-1B" for the part and conformance the packet claims.
std::optional<std::string> claimed_part(const std::string& packet) {
  const std::regex binding(R"re(xmlns:([A-Za-z_][A-Za-z0-9_.\-]*)\s*=\s*["'])re" + escaped(kIdentificationNamespace) +
                           R"re(["'])re");
  std::smatch match;
  if (!std::regex_search(packet, match, binding)) return std::nullopt;
  const std::string prefix = match[1];
  // A part is a number, a conformance level a letter; anything else is told as no
  // level at all, and a claim of no readable part as none.
  const auto part = property(packet, prefix, "part");
  const auto digit = [](unsigned char c) { return std::isdigit(c) != 0; };
  if (!part || part->empty() || part->size() > 2 || !std::ranges::all_of(*part, digit)) return std::nullopt;
  std::string conformance = property(packet, prefix, "conformance").value_or("");
  if (conformance.size() != 1 || std::isalpha(static_cast<unsigned char>(conformance[0])) == 0) conformance.clear();
  std::ranges::transform(conformance, conformance.begin(), [](unsigned char c) { return std::toupper(c); });
  return "PDF/A-" + *part + conformance;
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

}  // namespace pagemill::server
