#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "deskmill/src/core/document_checker.h"
#include "deskmill/src/core/document_list.h"

namespace deskmill {

// The check that documents pass before they get a row: in the program a worker thread
// under the modal progress dialog, in tests a stand-in.
class DocumentCheck {
 public:
  virtual ~DocumentCheck() = default;
  // The documents among `inputs` that have pages, with their counts; nothing when the
  // user cancelled.
  virtual std::optional<std::vector<CheckedDocument>> Check(const std::vector<std::wstring>& inputs,
                                                            bool expand_folders) = 0;
};

// Where checked documents landed: `count` rows from `first` on.
struct InsertedRows {
  std::size_t first = 0;
  std::size_t count = 0;
};

// Brings documents into the list before row `position` (beyond the last row appends).
// Rows already listed are taken with their counts and moved without a check; otherwise
// everything is checked (folders searched when `expand_folders`), rows that list a
// checked document are removed and the checked ones placed. With `select`, exactly the
// placed rows are selected afterwards and the first has the focus. A cancelled check
// leaves the list as it was and places nothing.
InsertedRows InsertDocuments(DocumentList& list, DocumentCheck& check, const std::vector<std::wstring>& inputs,
                             std::size_t position, bool expand_folders, bool select);

// The "List" section of a document-list or settings file: the paths in row order.
// Loading empties the list first and checks every path again (no folder search, no
// selection); a section that does not hold texts only leaves the list empty and throws
// the JSON library's exception.
void SaveListState(const DocumentList& list, nlohmann::json& section);
void LoadListState(DocumentList& list, DocumentCheck& check, nlohmann::json& section);

}  // namespace deskmill
