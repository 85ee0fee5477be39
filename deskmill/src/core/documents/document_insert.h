#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "deskmill/src/core/app/exceptions.h"
#include "deskmill/src/core/documents/document_checker.h"
#include "deskmill/src/core/documents/document_list.h"
#include "deskmill/src/core/storage/page_state_binder.h"

namespace deskmill {

// The check cannot run at all (the servers cannot be started); the text says why.
class CheckUnavailable : public DesktopError<ErrorKind::kUnavailable> {
 public:
  using DesktopError::DesktopError;
};

// The user cancelled the check of a list being opened: the list stays as it was.
class ListCheckCanceled : public DesktopException {
 public:
  ListCheckCanceled() : DesktopException(ErrorKind::kCanceled, "The check of the list's documents was cancelled.") {}
};

// The check that documents pass before they get a row: in the program a worker thread
// under the modal progress dialog, in tests a stand-in.
class DocumentCheck {
 public:
  virtual ~DocumentCheck() = default;
  // The documents among `inputs` that have pages, with their counts; nothing when the
  // user cancelled. CheckUnavailable when no check can be made.
  virtual std::optional<std::vector<CheckedDocument>> Check(const std::vector<std::wstring>& inputs,
                                                            bool expand_folders) = 0;
};

// Where checked documents landed: `count` rows from `first` on, and the documents left
// out because they are files already listed under another name.
struct InsertedRows {
  std::size_t first = 0;
  std::size_t count = 0;
  std::vector<SameFile> left_out;
};

// Brings documents into the list before row `position` (beyond the last row appends).
// Rows already listed are taken with their counts and moved without a check; otherwise
// everything is checked (folders searched when `expand_folders`), rows that list a
// checked document are removed and the checked ones placed; a document that is a file
// listed under another name (or found twice) is left out. With `select`, exactly the
// placed rows are selected afterwards and the first has the focus. A cancelled check
// leaves the list as it was and places nothing.
InsertedRows InsertDocuments(DocumentList& list, DocumentCheck& check, const std::vector<std::wstring>& inputs,
                             std::size_t position, bool expand_folders, bool select);

// What a cancelled check does to a list being loaded: an open keeps the list it had; the
// start-up keeps the loaded rows unchecked, as it has no other list to fall back on.
enum class CanceledListCheck { kKeepCurrentList, kKeepRowsUnchecked };

// How a "List" section was loaded: why its rows are unchecked (listed with 0 pages),
// when they are, and the documents left out as files listed twice.
struct LoadedList {
  std::optional<std::string> unchecked_because;
  std::vector<SameFile> left_out;
};

// The "List" section of a document-list or settings file: the paths in row order.
// Loading checks every path again (no folder search, no selection) and only then
// replaces the rows, so the list stays whole while the check runs; a section that does
// not hold sane paths throws SectionError (SectionBoundsError beyond the bounds below)
// and changes nothing. When no check can be made the rows are listed unchecked.
void SaveListState(const DocumentList& list, nlohmann::json& section);
LoadedList LoadListState(DocumentList& list, DocumentCheck& check, nlohmann::json& section,
                         CanceledListCheck on_cancel);

// The most rows and the longest path a list may hold: a list beyond them is no list this
// program wrote, and checking it would hold the window for minutes.
inline constexpr std::size_t kMaxListRows = 100000;
inline constexpr std::size_t kMaxPathBytes = 4096;

// A section that passes the bounds above or names a path with a control character.
class SectionBoundsError : public SectionError {
 public:
  using SectionError::SectionError;
};

}  // namespace deskmill
