#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "deskmill/src/core/documents/document_checker.h"
#include "deskmill/src/core/documents/document_entry.h"

namespace deskmill {

// The columns of the Documents page, in the order they are created.
enum class DocumentColumn { kDocument = 0, kPages = 1, kFolder = 2 };
inline constexpr int kDocumentColumnCount = 3;

// A document left out of the list because it is the same file as `listed`.
struct SameFile {
  std::wstring left_out;
  std::wstring listed;

  bool operator==(const SameFile&) const = default;
};

// The rows of the Documents page, in the order a run takes them: each a document's full
// path, its page count and whether it is selected. Paths are compared exactly: two
// names that differ only in letter case are two files; case is folded only to sort.
class DocumentList {
 public:
  std::size_t RowCount() const { return rows_.size(); }
  bool IsListEmpty() const { return rows_.empty(); }
  const CheckedDocument& Row(std::size_t row) const { return rows_.at(row).document; }
  const std::wstring& RowPath(std::size_t row) const { return Row(row).path; }
  // What a column shows: the name after the last "/", the count in decimal, or the
  // folder before it.
  std::wstring CellText(std::size_t row, DocumentColumn column) const;
  std::uint64_t TotalPages() const;

  // A position beyond the last row appends. The new row is not selected.
  void InsertRow(std::size_t position, CheckedDocument document);
  void ClearList();

  // The listed counts of `inputs` when every one of them is already a row (rows moved
  // within the list need no new count); nothing otherwise.
  std::optional<std::vector<CheckedDocument>> AllAlreadyListed(const std::vector<std::wstring>& inputs) const;

  // Takes out of `documents` each that is the same file (same device and inode, or the
  // same path) as one before it or as a row that stays listed: a row whose path is
  // among `documents` is moved, not kept. Returns what was left out, in order.
  std::vector<SameFile> LeaveOutSameFiles(std::vector<CheckedDocument>& documents) const;

  // Puts checked documents before row `position`, first removing every row that lists
  // one of them; returns the row of the first placed document.
  std::size_t Place(const std::vector<CheckedDocument>& documents, std::size_t position);

  bool IsSelected(std::size_t row) const { return rows_.at(row).selected; }
  void SetSelected(std::size_t row, bool selected) { rows_.at(row).selected = selected; }
  // Selects exactly the rows from `first` on, `count` of them.
  void SelectOnly(std::size_t first, std::size_t count);
  void SelectAll();
  std::optional<std::size_t> FirstSelected() const;
  // The row with the keyboard focus, which moves with its row.
  std::optional<std::size_t> FocusedRow() const;
  void SetFocusedRow(std::optional<std::size_t> row);

  // Each returns false, and changes nothing, when it has nothing to do (the page beeps).
  bool RemoveSelected();
  // Moves every selected row that has an unselected row above (below) it one row up
  // (down), so a block moves as a whole; the row to make visible, none when nothing moved.
  std::optional<std::size_t> MoveUp();
  std::optional<std::size_t> MoveDown();

  // Ascending by the column, or descending when the rows already stand ascending; rows
  // keep their selection. Names and folders compare with A to Z folded to a to z, then
  // code unit by code unit; pages as numbers.
  void SortByColumn(DocumentColumn column);

  // The row a run renamed gets its new path, found at its reported row or else by its
  // old path; false when the old path is no longer listed.
  bool ApplyRename(const RenamedDocument& renamed);
  // The row a run stamped, or took the stamps off, found the same way by its path.
  void ApplyStamped(const StampedDocument& stamped);

  // The rows as a run takes them; renames are reported to `owner`.
  std::vector<DocumentEntry> RunEntries(RenameSink* owner) const;

 private:
  struct ListedRow {
    CheckedDocument document;
    bool selected = false;
    bool focused = false;
  };

  void SwapRows(std::size_t a, std::size_t b);
  // The row a run reported: at `row` when it still lists `path` there, else the first
  // that lists it.
  std::optional<std::size_t> ReportedRow(std::int32_t row, const std::wstring& path) const;

  std::vector<ListedRow> rows_;
};

}  // namespace deskmill
