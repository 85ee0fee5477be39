#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The extension of a document's file name, by which the server chooses what to do with it.
namespace pdfkiln {

// The extension of the file name, lower-cased; empty when there is none.
std::string lowercase_extension(const std::filesystem::path& path);
// True for the extensions of support::kDocumentExtensions: exactly pdf, jpg, jpe, tif, jpeg
// and tiff (callers pass a lower-cased extension).
bool is_supported_extension(std::string_view extension);

}  // namespace pdfkiln
