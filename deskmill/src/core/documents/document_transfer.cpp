/*
 * Picks the insert position for incoming documents, appending when no row is given, and gathers
 * the selected rows' paths in row order.
 */
#include "deskmill/src/core/documents/document_transfer.h"

namespace deskmill {

std::size_t InsertPositionAt(std::optional<std::size_t> row) { return row.value_or(kAppendPosition); }

std::vector<std::wstring> SelectedPaths(const DocumentList& list) {
  std::vector<std::wstring> paths;
  for (std::size_t row = 0; row < list.RowCount(); ++row)
    if (list.IsSelected(row)) paths.push_back(list.RowPath(row));
  return paths;
}

}  // namespace deskmill
