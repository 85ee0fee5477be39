#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "deskmill/src/core/document_checker.h"

namespace deskmill {

// The rows of the Documents page: each a document's full path and its page count.
// Paths are compared exactly: two names that differ only in letter case are two files.
class DocumentList {
 public:
  std::size_t RowCount() const { return rows_.size(); }
  const CheckedDocument& Row(std::size_t row) const { return rows_.at(row); }
  const std::wstring& RowPath(std::size_t row) const { return Row(row).path; }
  // A position beyond the last row appends.
  void InsertRow(std::size_t position, CheckedDocument document);
  // Rows beyond the last are passed over.
  void RemoveRows(const std::vector<std::size_t>& rows);

  // The listed counts of `inputs` when every one of them is already a row (rows moved
  // within the list need no new count); nothing otherwise.
  std::optional<std::vector<CheckedDocument>> AllAlreadyListed(const std::vector<std::wstring>& inputs) const;

  // Puts checked documents before row `position`, first removing every row that lists
  // one of them; returns the row of the first placed document.
  std::size_t Place(const std::vector<CheckedDocument>& documents, std::size_t position);

 private:
  std::vector<CheckedDocument> rows_;
};

}  // namespace deskmill
