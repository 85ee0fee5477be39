/*
 * Brings documents into a DocumentList and saves or loads its rows as a JSON section. Inserting
 * reuses the listed counts when every input is already a row, otherwise runs the DocumentCheck,
 * then drops same-file duplicates and places the rest. Loading bounds and checks the saved paths,
 * builds a fresh list and swaps it in only at the end, so a throw leaves the caller's list
 * untouched.
 */
#include "deskmill/src/core/documents/document_insert.h"

#include "deskmill/src/core/documents/file_names.h"
#include "deskmill/src/core/storage/page_state_binder.h"
#include "deskmill/src/core/app/text.h"

namespace deskmill {
namespace {

void CheckBounds(const std::vector<std::wstring>& paths) {
  if (paths.size() > kMaxListRows)
    throw SectionBoundsError("holds " + std::to_string(paths.size()) + " documents; a list may hold at most " +
                             std::to_string(kMaxListRows));
  for (std::size_t row = 0; row < paths.size(); ++row) {
    if (HoldsControlCharacter(paths[row]))
      throw SectionBoundsError("holds a control character in the path of row " + std::to_string(row + 1));
    // The limit counts UTF-8 bytes, so 2000 three-byte characters (6000 bytes) exceed it.
    if (WideToUtf8(paths[row]).size() > kMaxPathBytes)
      throw SectionBoundsError("holds a path longer than any file's in row " + std::to_string(row + 1));
  }
}

}  // namespace

InsertedRows InsertDocuments(DocumentList& list, DocumentCheck& check, const std::vector<std::wstring>& inputs,
                             std::size_t position, bool expand_folders, bool select) {
  std::optional<std::vector<CheckedDocument>> documents = list.AllAlreadyListed(inputs);
  // A CheckUnavailable is not caught here and propagates with the list unchanged.
  if (!documents) documents = check.Check(inputs, expand_folders);
  // An empty result means the user cancelled: nothing was changed and the returned rows are first
  // 0, count 0.
  if (!documents) return {};
  InsertedRows inserted;
  inserted.left_out = list.LeaveOutSameFiles(*documents);
  inserted.first = list.Place(*documents, position);
  // Counted after LeaveOutSameFiles has trimmed the vector, so left-out documents get no row.
  inserted.count = documents->size();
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

LoadedList LoadListState(DocumentList& list, DocumentCheck& check, nlohmann::json& section,
                         CanceledListCheck on_cancel) {
  std::vector<std::wstring> paths;
  PageStateBinder(section, StateDirection::kLoad).BindElements(paths);
  CheckBounds(paths);
  LoadedList loaded;
  std::optional<std::vector<CheckedDocument>> documents;
  try {
    documents = check.Check(paths, false);
  } catch (const CheckUnavailable& unavailable) {
    loaded.unchecked_because = unavailable.what();
  }
  // Only an empty result with no recorded reason is a cancel; an unavailable check has already set
  // the reason.
  if (!documents && !loaded.unchecked_because) {
    if (on_cancel == CanceledListCheck::kKeepCurrentList) throw ListCheckCanceled();
    loaded.unchecked_because = "The check of the documents was cancelled.";
  }
  if (loaded.unchecked_because) {
    // Each row as it was saved; a run finds the true counts and numbers again.
    documents.emplace();
    // Page count 0 marks a row unchecked; AllAlreadyListed refuses such rows, so inserting them
    // again forces a check.
    for (const std::wstring& path : paths) documents->push_back({path, 0});
  }
  DocumentList replaced;
  loaded.left_out = replaced.LeaveOutSameFiles(*documents);
  replaced.Place(*documents, 0);
  // The new rows start unselected and unfocused; none of the old list's selection survives.
  list = std::move(replaced);
  return loaded;
}

}  // namespace deskmill
