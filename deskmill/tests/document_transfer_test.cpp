/*
 * These tests bring rows taken from the list by dragging, copying or cutting, and documents from
 * outside, back into the list through InsertDocuments at a drop row or at the end. They then
 * compare paths, selection and the number of checks run. SixRows gives row i a distinct count of i
 * + 1, while CountingCheck answers 9 for every path, so a 9 shows a row was checked again. BringIn
 * follows the page: an empty path list inserts nothing and asks no check, and an absent row
 * becomes InsertPositionAt(nullopt), the append position.
 */
#include "deskmill/src/core/documents/document_transfer.h"

#include <gtest/gtest.h>

#include "deskmill/src/core/documents/document_insert.h"
#include "deskmill/src/core/documents/file_uri_list.h"

namespace deskmill {
namespace {

// Six rows "r0" to "r5"; row i has i + 1 pages.
DocumentList SixRows() {
  DocumentList list;
  // Row i gets i + 1 pages: r0 has 1, r5 has 6.
  for (std::uint32_t row = 0; row < 6; ++row) list.InsertRow(row, {L"r" + std::to_wstring(row), row + 1});
  return list;
}

std::vector<std::wstring> PathsOf(const DocumentList& list) {
  std::vector<std::wstring> paths;
  for (std::size_t row = 0; row < list.RowCount(); ++row) paths.push_back(list.RowPath(row));
  return paths;
}

std::vector<std::wstring> Rows(std::initializer_list<const wchar_t*> names) { return {names.begin(), names.end()}; }

// A check that records its calls and gives every document 9 pages.
struct CountingCheck : DocumentCheck {
  std::vector<std::vector<std::wstring>> calls;
  bool cancel = false;

  std::optional<std::vector<CheckedDocument>> Check(const std::vector<std::wstring>& paths,
                                                    bool expand_folders) override {
    // Every call the tests make must ask for folder expansion, as BringIn always does.
    EXPECT_TRUE(expand_folders) << "dropped and pasted folders are searched";
    calls.push_back(paths);
    if (cancel) return std::nullopt;
    std::vector<CheckedDocument> documents;
    for (const std::wstring& path : paths) documents.push_back({path, 9});
    return documents;
  }
};

// Selects exactly `rows`.
void Select(DocumentList& list, const std::vector<std::size_t>& rows) {
  // Every row is cleared first, so a selection left from an earlier step cannot add to `rows`.
  for (std::size_t row = 0; row < list.RowCount(); ++row) list.SetSelected(row, false);
  for (const std::size_t row : rows) list.SetSelected(row, true);
}

std::vector<std::size_t> SelectedRows(const DocumentList& list) {
  std::vector<std::size_t> rows;
  for (std::size_t row = 0; row < list.RowCount(); ++row)
    if (list.IsSelected(row)) rows.push_back(row);
  return rows;
}

// A drop or a paste, as the page makes them.
std::optional<InsertedRows> BringIn(DocumentList& list, CountingCheck& check, const std::vector<std::wstring>& paths,
                                    std::optional<std::size_t> at) {
  // An empty list returns nullopt before InsertDocuments runs, so the check and the selection stay
  // untouched.
  if (paths.empty()) return std::nullopt;
  return InsertDocuments(list, check, paths, InsertPositionAt(at), true, true);
}

// Rows taken from the list (dragged, copied or cut), or documents from outside, brought
// back at a drop row or selection mark.
struct TransferCase {
  const char* name;
  std::vector<std::size_t> taken;
  bool cut;
  std::vector<std::wstring> outside;
  std::optional<std::size_t> at;
  std::vector<std::wstring> expected_rows;
  std::vector<std::size_t> expected_selection;
  std::size_t expected_checks;
};

// A cut row is no longer in the list, so it comes back as new and costs one check. Dragged or
// copied rows are still listed, so they move without one. In the case "dragged onto row 4", the
// rows land before r4.
TEST(DocumentTransfer, DragsCopiesCutsAndDropsPlaceRowsAndCountOnlyWhatIsNew) {
  const TransferCase cases[] = {
      {"rows 0 and 1 dragged onto row 4", {0, 1}, false, {}, 4,
       Rows({L"r2", L"r3", L"r0", L"r1", L"r4", L"r5"}), {2, 3}, 0},
      {"rows dragged below the last row", {1, 3}, false, {}, std::nullopt,
       Rows({L"r0", L"r2", L"r4", L"r5", L"r1", L"r3"}), {4, 5}, 0},
      {"rows copied and pasted before the clicked row 5", {0, 1}, false, {}, 5,
       Rows({L"r2", L"r3", L"r4", L"r0", L"r1", L"r5"}), {3, 4}, 0},
      {"rows dragged onto one of themselves stay", {2, 3}, false, {}, 3,
       Rows({L"r0", L"r1", L"r2", L"r3", L"r4", L"r5"}), {2, 3}, 0},
      {"rows cut and pasted with no selection mark", {0, 1}, true, {}, std::nullopt,
       Rows({L"r2", L"r3", L"r4", L"r5", L"r0", L"r1"}), {4, 5}, 1},
      {"a row cut and pasted at row 1", {4}, true, {}, 1,
       Rows({L"r0", L"r4", L"r1", L"r2", L"r3", L"r5"}), {1}, 1},
      {"a new document dropped below the last row", {}, false, Rows({L"new"}), std::nullopt,
       Rows({L"r0", L"r1", L"r2", L"r3", L"r4", L"r5", L"new"}), {6}, 1},
      {"a new document dropped on row 3", {}, false, Rows({L"new"}), 3,
       Rows({L"r0", L"r1", L"r2", L"new", L"r3", L"r4", L"r5"}), {3}, 1},
      {"a listed row dropped with a new document is counted again", {}, false, Rows({L"r5", L"new"}), 0,
       Rows({L"r5", L"new", L"r0", L"r1", L"r2", L"r3", L"r4"}), {0, 1}, 1},
      {"a path differing only in letter case is another document", {}, false, Rows({L"R1"}), 0,
       Rows({L"R1", L"r0", L"r1", L"r2", L"r3", L"r4", L"r5"}), {0}, 1},
  };
  for (const TransferCase& c : cases) {
    SCOPED_TRACE(c.name);
    DocumentList list = SixRows();
    CountingCheck check;
    Select(list, c.taken);
    // The paths are read before RemoveSelected, which would otherwise take the cut rows with them.
    std::vector<std::wstring> incoming = SelectedPaths(list);
    if (c.cut) list.RemoveSelected();
    incoming.insert(incoming.end(), c.outside.begin(), c.outside.end());
    BringIn(list, check, incoming, c.at);
    EXPECT_EQ(PathsOf(list), c.expected_rows);
    EXPECT_EQ(SelectedRows(list), c.expected_selection);
    EXPECT_EQ(check.calls.size(), c.expected_checks);
  }
}

// Select takes {1, 0}, but SelectedPaths yields row order, so r0 and r1 land at rows 2 and 3
// before r4 and keep 1 and 2 pages.
TEST(DocumentTransfer, MovedRowsKeepTheirCountsAndCutRowsAreCountedAgain) {
  DocumentList list = SixRows();
  CountingCheck check;
  Select(list, {1, 0});
  BringIn(list, check, SelectedPaths(list), 4);
  EXPECT_EQ(list.Row(2), (CheckedDocument{L"r0", 1}));
  EXPECT_EQ(list.Row(3), (CheckedDocument{L"r1", 2}));

  // r0 now sits at row 2. After the cut it is new again: the only check asks for it alone and
  // gives it 9 pages.
  Select(list, {2});
  const std::vector<std::wstring> cut = SelectedPaths(list);
  list.RemoveSelected();
  EXPECT_EQ(cut, Rows({L"r0"}));
  EXPECT_EQ(list.RowCount(), 5u);
  BringIn(list, check, cut, 0);
  ASSERT_EQ(check.calls.size(), 1u);
  EXPECT_EQ(check.calls[0], Rows({L"r0"}));
  EXPECT_EQ(list.Row(0), (CheckedDocument{L"r0", 9}));
}

TEST(DocumentTransfer, NothingComesInWithoutAFileListOrAfterACancelledCheck) {
  DocumentList list = SixRows();
  Select(list, {5});
  CountingCheck check;
  // The text is not a URI list, so ParseUriList yields no paths and BringIn stops early.
  EXPECT_EQ(BringIn(list, check, ParseUriList("Exhibit 12, pages 3 to 5").paths, std::nullopt), std::nullopt);
  EXPECT_TRUE(check.calls.empty()) << "no check for nothing";
  EXPECT_EQ(SelectedRows(list), (std::vector<std::size_t>{5})) << "the selection stays";

  // "new" makes a check necessary, and its cancel leaves even the listed r0 in place.
  check.cancel = true;
  BringIn(list, check, Rows({L"r0", L"new"}), 0);
  EXPECT_EQ(PathsOf(list), PathsOf(SixRows()));
}

TEST(DocumentTransfer, SelectedRowsAreOfferedInRowOrder) {
  DocumentList list = SixRows();
  // Selected paths come out in row order, whatever order they were selected in. InsertPositionAt
  // maps nullopt to kAppendPosition and a row to the same number.
  Select(list, {4, 1});
  EXPECT_EQ(SelectedPaths(list), Rows({L"r1", L"r4"}));
  Select(list, {});
  EXPECT_TRUE(SelectedPaths(list).empty());
  EXPECT_EQ(InsertPositionAt(std::nullopt), kAppendPosition);
  EXPECT_EQ(InsertPositionAt(3), 3u);
}

}  // namespace
}  // namespace deskmill
