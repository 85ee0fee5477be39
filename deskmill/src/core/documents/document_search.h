#pragma once

#include <optional>
#include <string>
#include <vector>

namespace deskmill {

class ProgressReporter;

// Whether a file name ends with one of the document extensions (".pdf", ".tif",
// ".tiff", ".jpeg", ".jpg"), letters A to Z compared without regard to case.
bool HasDocumentExtension(std::wstring_view name);

// The document paths for a list of dropped paths: paths that are not folders come
// first, unchanged and in order, whatever their names; then the documents inside the
// folders, breadth first. Each folder is searched once, however many links or names
// lead to it, so a link loop ends; a folder that cannot be read adds nothing. Nothing
// when the reporter is cancelled meanwhile.
std::optional<std::vector<std::wstring>> ExpandFolders(ProgressReporter& reporter,
                                                       const std::vector<std::wstring>& inputs);

}  // namespace deskmill
