/*
 * Keeps the Documents page rows as a vector of CheckedDocument and rearranges them by index. It
 * inserts rows, removes a set of rows, and places checked documents so that each placed path
 * replaces any row already listing it.
 */
#include "deskmill/src/core/document_list.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace deskmill {

void DocumentList::InsertRow(std::size_t position, CheckedDocument document) {
  rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(std::min(position, rows_.size())), std::move(document));
}

void DocumentList::RemoveRows(const std::vector<std::size_t>& rows) {
  // A set makes duplicate or out-of-range indices harmless, and the remaining rows keep their
  // order.
  const std::unordered_set<std::size_t> removed(rows.begin(), rows.end());
  std::vector<CheckedDocument> kept;
  for (std::size_t row = 0; row < rows_.size(); ++row)
    if (!removed.contains(row)) kept.push_back(std::move(rows_[row]));
  rows_ = std::move(kept);
}

std::optional<std::vector<CheckedDocument>> DocumentList::AllAlreadyListed(
    const std::vector<std::wstring>& inputs) const {
  if (rows_.empty()) return std::nullopt;
  std::unordered_map<std::wstring, std::uint32_t> listed;
  // emplace keeps the first row of a path, so the count of a later duplicate row is ignored.
  for (const CheckedDocument& row : rows_) listed.emplace(row.path, row.page_count);
  std::vector<CheckedDocument> documents;
  for (const std::wstring& input : inputs) {
    const auto found = listed.find(input);
    // Any input not listed, or listed with a zero count, sends every input to the check.
    if (found == listed.end() || found->second == 0) return std::nullopt;
    documents.push_back({input, found->second});
  }
  return documents;
}

std::size_t DocumentList::Place(const std::vector<CheckedDocument>& documents, std::size_t position) {
  std::unordered_set<std::wstring> placed;
  for (const CheckedDocument& document : documents) placed.insert(document.path);
  std::size_t first = std::min(position, rows_.size());
  std::vector<CheckedDocument> kept;
  for (std::size_t row = 0; row < rows_.size(); ++row) {
    if (placed.contains(rows_[row].path)) {
      // Each removed row before the insert point moves that point down by one. Example: with rows
      // A B C D, placing C at position 3 removes C at row 2, so first becomes 2 and C lands back
      // between B and D.
      if (row < std::min(position, rows_.size())) --first;
    } else {
      kept.push_back(std::move(rows_[row]));
    }
  }
  kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(first), documents.begin(), documents.end());
  rows_ = std::move(kept);
  return first;
}

}  // namespace deskmill
