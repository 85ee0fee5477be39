/*
 * Works out where incoming documents land in a DocumentList, and collects or removes the paths of
 * selected rows for drags, copies and cuts. Placement reuses listed counts before it calls the
 * check callback.
 */
#include "deskmill/src/core/document_transfer.h"

#include <algorithm>

namespace deskmill {

std::size_t InsertPositionAt(std::optional<std::size_t> row) { return row.value_or(kAppendPosition); }

std::optional<PlacedRows> PlaceIncomingDocuments(DocumentList& list, const std::vector<std::wstring>& paths,
                                                 std::size_t position, const DocumentCheck& check) {
  // An empty drop or paste returns before any check runs.
  if (paths.empty()) return std::nullopt;
  std::optional<std::vector<CheckedDocument>> documents = list.AllAlreadyListed(paths);
  if (!documents) documents = check(paths);
  if (!documents) return std::nullopt;
  return PlacedRows{list.Place(*documents, position), documents->size()};
}

std::vector<std::wstring> PathsOfRows(const DocumentList& list, std::vector<std::size_t> rows) {
  // Sorting and then removing duplicates gives row order and names each row once, however the
  // selection was given.
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  std::vector<std::wstring> paths;
  for (const std::size_t row : rows) paths.push_back(list.RowPath(row));
  return paths;
}

std::vector<std::wstring> CutRows(DocumentList& list, const std::vector<std::size_t>& rows) {
  // The paths are read before the rows are removed, since removal shifts the indices.
  std::vector<std::wstring> paths = PathsOfRows(list, rows);
  list.RemoveRows(rows);
  return paths;
}

}  // namespace deskmill
