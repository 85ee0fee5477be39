/*
 * Keeps the ordered rows of the document list, each a checked document with selection and focus
 * flags, and carries out every edit on them: inserting, placing, removing, moving, sorting and
 * applying what a run reports. Insertion takes two steps keyed on exact paths: LeaveOutSameFiles
 * trims the documents, then Place puts them in. Rows move as whole records, so selection and focus
 * follow their row, while placed rows start unselected.
 */
#include "deskmill/src/core/documents/document_list.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

#include "deskmill/src/core/documents/file_identity.h"
#include "deskmill/src/core/documents/file_names.h"
#include "deskmill/src/core/app/text.h"

namespace deskmill {
namespace {

// The order that puts `keys` ascending, or descending when they already stand ascending.
// Equal keys keep their order.
template <typename Key>
std::vector<std::size_t> SortOrder(const std::vector<Key>& keys) {
  std::vector<std::size_t> order(keys.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Example: keys [3,1,2] are not sorted and give order [1,2,0]; keys [1,2,3] are sorted and give
  // [2,1,0]. All-equal keys count as sorted and keep their order.
  const bool ascending = std::is_sorted(keys.begin(), keys.end());
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return ascending ? keys[b] < keys[a] : keys[a] < keys[b];
  });
  return order;
}

}  // namespace

std::wstring DocumentList::CellText(std::size_t row, DocumentColumn column) const {
  const CheckedDocument& document = Row(row);
  switch (column) {
    case DocumentColumn::kDocument: return BaseNameOf(document.path);
    case DocumentColumn::kPages: return std::to_wstring(document.page_count);
    case DocumentColumn::kFolder: return DirectoryOf(document.path);
  }
  return {};
}

std::uint64_t DocumentList::TotalPages() const {
  std::uint64_t total = 0;
  // Summed in 64 bits so that many 32-bit counts cannot wrap.
  for (const ListedRow& row : rows_) total += row.document.page_count;
  return total;
}

void DocumentList::InsertRow(std::size_t position, CheckedDocument document) {
  // A position past the end is clamped, so any large value appends.
  rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(std::min(position, rows_.size())),
               ListedRow{std::move(document)});
}

void DocumentList::ClearList() { rows_.clear(); }

std::optional<std::vector<CheckedDocument>> DocumentList::AllAlreadyListed(
    const std::vector<std::wstring>& inputs) const {
  // An empty list has nothing to reuse; returning nothing sends the caller to a check.
  if (rows_.empty()) return std::nullopt;
  std::unordered_map<std::wstring, std::uint32_t> listed;
  for (const ListedRow& row : rows_) listed.emplace(row.document.path, row.document.page_count);
  std::vector<CheckedDocument> documents;
  for (const std::wstring& input : inputs) {
    const auto found = listed.find(input);
    // A count of 0 marks a row loaded unchecked, so its count cannot be reused and all inputs go
    // to a check.
    if (found == listed.end() || found->second == 0) return std::nullopt;
    documents.push_back({input, found->second});
  }
  return documents;
}

std::vector<SameFile> DocumentList::LeaveOutSameFiles(std::vector<CheckedDocument>& documents) const {
  std::unordered_set<std::wstring> by_path;
  std::unordered_map<FileIdentity, std::wstring, FileIdentityHash> by_identity;
  for (const CheckedDocument& document : documents) by_path.insert(document.path);
  // Rows that stay: those not moved by this placing.
  for (const ListedRow& row : rows_) {
    // Rows about to be replaced by this placing are skipped, so a document is not left out as a
    // duplicate of its own old row.
    if (by_path.contains(row.document.path)) continue;
    if (const std::optional<FileIdentity> identity = IdentityOf(row.document.path))
      by_identity.emplace(*identity, row.document.path);
  }
  // Now tracks the paths already kept from `documents`, so a path given twice keeps its first
  // occurrence and the second is reported with itself as the listed path.
  by_path.clear();
  std::vector<SameFile> left_out;
  std::vector<CheckedDocument> kept;
  kept.reserve(documents.size());
  for (CheckedDocument& document : documents) {
    if (by_path.contains(document.path)) {
      left_out.push_back({document.path, document.path});
      continue;
    }
    // Only files that exist get an identity; documents whose stat fails are matched by path alone.
    const std::optional<FileIdentity> identity = IdentityOf(document.path);
    if (identity) {
      if (const auto same = by_identity.find(*identity); same != by_identity.end()) {
        left_out.push_back({document.path, same->second});
        continue;
      }
      // Registered so that a later document reaching the same file under another name is left out
      // against this one.
      by_identity.emplace(*identity, document.path);
    }
    by_path.insert(document.path);
    kept.push_back(std::move(document));
  }
  documents = std::move(kept);
  return left_out;
}

std::size_t DocumentList::Place(const std::vector<CheckedDocument>& documents, std::size_t position) {
  std::unordered_set<std::wstring> placed;
  for (const CheckedDocument& document : documents) placed.insert(document.path);
  // Example: rows [A,B,C,D], documents [C], position 3. C stands above the position, so first
  // drops to 2 and the result is [A,B,C,D] with C at row 2.
  const std::size_t before = std::min(position, rows_.size());
  std::size_t first = before;
  std::vector<ListedRow> kept;
  kept.reserve(rows_.size() + documents.size());
  for (std::size_t row = 0; row < rows_.size(); ++row) {
    if (placed.contains(rows_[row].document.path)) {
      if (row < before) --first;
    } else {
      kept.push_back(std::move(rows_[row]));
    }
  }
  std::vector<ListedRow> added;
  added.reserve(documents.size());
  for (const CheckedDocument& document : documents) added.push_back(ListedRow{document});
  kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(first), added.begin(), added.end());
  rows_ = std::move(kept);
  return first;
}

void DocumentList::SelectOnly(std::size_t first, std::size_t count) {
  // The subtraction happens only when row >= first, so it cannot wrap.
  for (std::size_t row = 0; row < rows_.size(); ++row) rows_[row].selected = row >= first && row - first < count;
}

void DocumentList::SelectAll() {
  for (ListedRow& row : rows_) row.selected = true;
}

std::optional<std::size_t> DocumentList::FirstSelected() const {
  for (std::size_t row = 0; row < rows_.size(); ++row)
    if (rows_[row].selected) return row;
  return std::nullopt;
}

std::optional<std::size_t> DocumentList::FocusedRow() const {
  for (std::size_t row = 0; row < rows_.size(); ++row)
    if (rows_[row].focused) return row;
  return std::nullopt;
}

void DocumentList::SetFocusedRow(std::optional<std::size_t> focused) {
  // An empty optional equals no row, so passing nothing clears the focus everywhere.
  for (std::size_t row = 0; row < rows_.size(); ++row) rows_[row].focused = focused == row;
}

bool DocumentList::RemoveSelected() {
  const std::size_t before = rows_.size();
  std::erase_if(rows_, [](const ListedRow& row) { return row.selected; });
  return rows_.size() != before;
}

void DocumentList::SwapRows(std::size_t a, std::size_t b) { std::swap(rows_.at(a), rows_.at(b)); }

std::optional<std::size_t> DocumentList::MoveUp() {
  if (rows_.size() < 2) return std::nullopt;
  std::optional<std::size_t> first_moved;
  for (std::size_t row = 0; row + 1 < rows_.size(); ++row) {
    // Example: [U,S,S] swaps rows 0 and 1 to [S,U,S], then the loop meets the moved U at row 1 and
    // swaps again to [S,S,U]; the block rose by one and 0 is returned.
    if (rows_[row].selected || !rows_[row + 1].selected) continue;
    SwapRows(row, row + 1);
    if (!first_moved) first_moved = row;
  }
  return first_moved;
}

std::optional<std::size_t> DocumentList::MoveDown() {
  if (rows_.size() < 2) return std::nullopt;
  std::optional<std::size_t> first_moved;
  // Walks from the bottom so a selected block sinks as a whole; the value kept is the bottom-most
  // row a selected row reached.
  for (std::size_t row = rows_.size() - 1; row >= 1; --row) {
    if (rows_[row].selected || !rows_[row - 1].selected) continue;
    SwapRows(row, row - 1);
    if (!first_moved) first_moved = row;
  }
  return first_moved;
}

void DocumentList::SortByColumn(DocumentColumn column) {
  std::vector<std::size_t> order;
  if (column == DocumentColumn::kPages) {
    std::vector<std::uint32_t> keys;
    keys.reserve(rows_.size());
    for (const ListedRow& row : rows_) keys.push_back(row.document.page_count);
    order = SortOrder(keys);
  } else {
    std::vector<std::wstring> keys;
    keys.reserve(rows_.size());
    // Only A to Z are folded; rows whose lowered texts match keep their current order.
    for (std::size_t row = 0; row < rows_.size(); ++row) keys.push_back(AsciiLowered(CellText(row, column)));
    order = SortOrder(keys);
  }
  std::vector<ListedRow> sorted;
  sorted.reserve(rows_.size());
  for (const std::size_t row : order) sorted.push_back(std::move(rows_[row]));
  rows_ = std::move(sorted);
}

std::optional<std::size_t> DocumentList::ReportedRow(std::int32_t row, const std::wstring& path) const {
  const auto reported = static_cast<std::size_t>(row);
  // The sign is tested before the cast index is used; a negative row falls through to the search
  // by path.
  if (row >= 0 && reported < rows_.size() && rows_[reported].document.path == path) return reported;
  const auto match =
      std::find_if(rows_.begin(), rows_.end(), [&](const ListedRow& listed) { return listed.document.path == path; });
  if (match == rows_.end()) return std::nullopt;
  return static_cast<std::size_t>(match - rows_.begin());
}

bool DocumentList::ApplyRename(const RenamedDocument& renamed) {
  const std::optional<std::size_t> found = ReportedRow(renamed.row, renamed.old_path);
  if (!found) return false;
  rows_[*found].document.path = renamed.new_path;
  return true;
}

void DocumentList::ApplyStamped(const StampedDocument& stamped) {
  if (const std::optional<std::size_t> found = ReportedRow(stamped.row, stamped.path))
    rows_[*found].document.stamped = stamped.stamped;
}

std::vector<DocumentEntry> DocumentList::RunEntries(RenameSink* owner) const {
  std::vector<DocumentEntry> entries;
  entries.reserve(rows_.size());
  for (std::size_t row = 0; row < rows_.size(); ++row)
    entries.push_back(DocumentEntry{owner, static_cast<std::int32_t>(row), rows_[row].document.path,
                                    static_cast<std::int32_t>(rows_[row].document.page_count),
                                    rows_[row].document.stamped});
  return entries;
}

}  // namespace deskmill
