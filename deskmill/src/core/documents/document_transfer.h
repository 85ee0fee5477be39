#pragma once

// Documents moving into, out of and within the document list by drag and drop and the
// clipboard. What comes in enters through InsertDocuments with folders searched and the
// new rows selected, so rows that come back to the same list keep their counts and
// only move; a cut removes its rows, so that pasting them counts their pages again.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "deskmill/src/core/documents/document_list.h"

namespace deskmill {

// The insert position that appends: beyond any row a list can have.
inline constexpr std::size_t kAppendPosition = 2147483647;

// Where incoming documents go: before the row a drop hits, or before the selection mark
// for a paste; after the last row when there is none.
std::size_t InsertPositionAt(std::optional<std::size_t> row);

// The paths of the selected rows, in row order, as a drag or a copy offers them.
std::vector<std::wstring> SelectedPaths(const DocumentList& list);

}  // namespace deskmill
