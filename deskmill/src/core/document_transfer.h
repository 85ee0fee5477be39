#pragma once

// Documents moving into, out of and within the document list by drag and drop and the
// clipboard. Whatever comes in is placed like any document brought to the list; rows
// that come back to the same list keep their counts and only move.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "deskmill/src/core/document_checker.h"
#include "deskmill/src/core/document_list.h"

namespace deskmill {

// The insert position that appends: beyond any row a list can have.
inline constexpr std::size_t kAppendPosition = 2147483647;

// Where incoming documents go: before the row a drop hits, or before the selection mark
// for a paste; after the last row when there is none.
std::size_t InsertPositionAt(std::optional<std::size_t> row);

// The rows that a check or a move placed, for the page to select.
struct PlacedRows {
  std::size_t first = 0;
  std::size_t count = 0;

  bool operator==(const PlacedRows&) const = default;
};

// Counts the pages of documents that are not all rows yet (on the page: the check under
// its progress dialog, folders searched); nothing when the user cancelled.
using DocumentCheck = std::function<std::optional<std::vector<CheckedDocument>>(const std::vector<std::wstring>&)>;

// Places `paths` before row `position`: rows of the list are moved with their counts and
// no check; otherwise `check` counts them first. Nothing changes, and nothing is
// returned, for no paths or a cancelled check.
std::optional<PlacedRows> PlaceIncomingDocuments(DocumentList& list, const std::vector<std::wstring>& paths,
                                                 std::size_t position, const DocumentCheck& check);

// The paths of `rows`, in row order, as a drag or a copy offers them.
std::vector<std::wstring> PathsOfRows(const DocumentList& list, std::vector<std::size_t> rows);

// A cut: the paths of `rows`, in row order, which leave the list.
std::vector<std::wstring> CutRows(DocumentList& list, const std::vector<std::size_t>& rows);

}  // namespace deskmill
