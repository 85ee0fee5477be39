#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

// The documents the product stamps, by the extension of their file name: the server
// chooses its stamper by it, and the desktop program finds documents in folders and
// names their kind by it.
namespace support {

enum class DocumentFormat { Pdf, Tiff, Jpeg };

struct DocumentExtension {
  std::string_view text;  // lower case, without the dot
  DocumentFormat format;
  // Whether the desktop program takes a name with this extension for a document when it
  // searches a folder or names what a file should hold; "jpe", which few programs
  // write, is stamped when a document is named directly but not looked for.
  bool sought_by_desktop;
};

inline constexpr std::array<DocumentExtension, 6> kDocumentExtensions{{
    {"pdf", DocumentFormat::Pdf, true},
    {"jpg", DocumentFormat::Jpeg, true},
    {"jpe", DocumentFormat::Jpeg, false},
    {"tif", DocumentFormat::Tiff, true},
    {"jpeg", DocumentFormat::Jpeg, true},
    {"tiff", DocumentFormat::Tiff, true},
}};

// The format of a lower-cased extension without its dot; none for any other.
constexpr std::optional<DocumentFormat> document_format_of(std::string_view lower_extension) {
  const auto found = std::ranges::find(kDocumentExtensions, lower_extension, &DocumentExtension::text);
  if (found == kDocumentExtensions.end()) return std::nullopt;
  return found->format;
}

}  // namespace support
