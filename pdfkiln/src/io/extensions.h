#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "support/src/document_extensions.h"

// The extension of a document's file name, by which the server chooses what to do with it.
namespace pdfkiln {

// The extension of the file name, lower-cased; empty when there is none.
std::string lowercase_extension(const std::filesystem::path& path);
// The format that a file's name promises by its extension, one of
// support::kDocumentExtensions in any ASCII letter case; none for any other name.
std::optional<support::DocumentFormat> document_format(const std::filesystem::path& path);

}  // namespace pdfkiln
