/*
 * Brings paths into a DocumentList. It first tries a cheap move of rows already listed, and runs
 * the full DocumentCheck only when that fails. It also saves and restores the list's paths through
 * a PageStateBinder section.
 */
#include "deskmill/src/core/document_insert.h"

#include "deskmill/src/core/page_state_binder.h"

namespace deskmill {

InsertedRows InsertDocuments(DocumentList& list, DocumentCheck& check, const std::vector<std::wstring>& inputs,
                             std::size_t position, bool expand_folders, bool select) {
  // When every input is already a row, their stored counts are reused and no check runs. An empty
  // list always goes to the check.
  std::optional<std::vector<CheckedDocument>> documents = list.AllAlreadyListed(inputs);
  if (!documents) documents = check.Check(inputs, expand_folders);
  if (!documents) return {};
  const InsertedRows inserted{list.Place(*documents, position), documents->size()};
  if (select) {
    list.SelectOnly(inserted.first, inserted.count);
    list.SetFocusedRow(inserted.first);
  }
  return inserted;
}

void SaveListState(const DocumentList& list, nlohmann::json& section) {
  std::vector<std::wstring> paths;
  paths.reserve(list.RowCount());
  for (std::size_t row = 0; row < list.RowCount(); ++row) paths.push_back(list.RowPath(row));
  PageStateBinder(section, StateDirection::kSave).BindElements(paths);
}

void LoadListState(DocumentList& list, DocumentCheck& check, nlohmann::json& section) {
  list.ClearList();
  std::vector<std::wstring> paths;
  // The paths are put back at position 0 of the emptied list in the order they were bound, so row
  // order survives a save and load.
  PageStateBinder(section, StateDirection::kLoad).BindElements(paths);
  InsertDocuments(list, check, paths, 0, false, false);
}

}  // namespace deskmill
