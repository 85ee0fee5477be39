#include "deskmill/src/core/document_transfer.h"

#include <gtest/gtest.h>

#include "deskmill/src/core/file_uri_list.h"

namespace deskmill {
namespace {

// Six rows "r0" to "r5"; row i has i + 1 pages.
DocumentList SixRows() {
  DocumentList list;
  for (std::uint32_t row = 0; row < 6; ++row) list.InsertRow(row, {L"r" + std::to_wstring(row), row + 1});
  return list;
}

std::vector<std::wstring> PathsOf(const DocumentList& list) {
  std::vector<std::wstring> paths;
  for (std::size_t row = 0; row < list.RowCount(); ++row) paths.push_back(list.RowPath(row));
  return paths;
}

std::vector<std::wstring> Rows(std::initializer_list<const wchar_t*> names) { return {names.begin(), names.end()}; }

// A check that counts its calls and gives every document 9 pages.
struct CountingCheck {
  std::vector<std::vector<std::wstring>> calls;
  bool cancel = false;

  DocumentCheck Check() {
    return [this](const std::vector<std::wstring>& paths) -> std::optional<std::vector<CheckedDocument>> {
      calls.push_back(paths);
      if (cancel) return std::nullopt;
      std::vector<CheckedDocument> documents;
      for (const std::wstring& path : paths) documents.push_back({path, 9});
      return documents;
    };
  }
};

// Rows taken from the list (dragged, copied or cut), or documents from outside, brought
// back at a drop row or selection mark.
struct TransferCase {
  const char* name;
  std::vector<std::size_t> taken;
  bool cut;
  std::vector<std::wstring> outside;
  std::optional<std::size_t> at;
  std::vector<std::wstring> expected_rows;
  PlacedRows expected_selection;
  std::size_t expected_checks;
};

TEST(DocumentTransfer, DragsCopiesCutsAndDropsPlaceRowsAndCountOnlyWhatIsNew) {
  const TransferCase cases[] = {
      {"rows 0 and 1 dragged onto row 4", {0, 1}, false, {}, 4,
       Rows({L"r2", L"r3", L"r0", L"r1", L"r4", L"r5"}), {2, 2}, 0},
      {"rows dragged below the last row", {1, 3}, false, {}, std::nullopt,
       Rows({L"r0", L"r2", L"r4", L"r5", L"r1", L"r3"}), {4, 2}, 0},
      {"rows copied and pasted before the clicked row 5", {0, 1}, false, {}, 5,
       Rows({L"r2", L"r3", L"r4", L"r0", L"r1", L"r5"}), {3, 2}, 0},
      {"rows dragged onto one of themselves stay", {2, 3}, false, {}, 3,
       Rows({L"r0", L"r1", L"r2", L"r3", L"r4", L"r5"}), {2, 2}, 0},
      {"rows cut and pasted with no selection mark", {0, 1}, true, {}, std::nullopt,
       Rows({L"r2", L"r3", L"r4", L"r5", L"r0", L"r1"}), {4, 2}, 1},
      {"rows cut and pasted at row 1", {4}, true, {}, 1,
       Rows({L"r0", L"r4", L"r1", L"r2", L"r3", L"r5"}), {1, 1}, 1},
      {"a new document dropped below the last row", {}, false, Rows({L"new"}), std::nullopt,
       Rows({L"r0", L"r1", L"r2", L"r3", L"r4", L"r5", L"new"}), {6, 1}, 1},
      {"a new document dropped on row 3", {}, false, Rows({L"new"}), 3,
       Rows({L"r0", L"r1", L"r2", L"new", L"r3", L"r4", L"r5"}), {3, 1}, 1},
      {"a listed row dropped with a new document is counted again", {}, false, Rows({L"r5", L"new"}), 0,
       Rows({L"r5", L"new", L"r0", L"r1", L"r2", L"r3", L"r4"}), {0, 2}, 1},
      {"a path differing only in letter case is another document", {}, false, Rows({L"R1"}), 0,
       Rows({L"R1", L"r0", L"r1", L"r2", L"r3", L"r4", L"r5"}), {0, 1}, 1},
  };
  for (const TransferCase& c : cases) {
    SCOPED_TRACE(c.name);
    DocumentList list = SixRows();
    CountingCheck check;
    std::vector<std::wstring> incoming = c.cut ? CutRows(list, c.taken) : PathsOfRows(list, c.taken);
    incoming.insert(incoming.end(), c.outside.begin(), c.outside.end());
    const std::optional<PlacedRows> placed = PlaceIncomingDocuments(list, incoming, InsertPositionAt(c.at), check.Check());
    EXPECT_EQ(PathsOf(list), c.expected_rows);
    EXPECT_EQ(placed, c.expected_selection);
    EXPECT_EQ(check.calls.size(), c.expected_checks);
  }
}

TEST(DocumentTransfer, MovedRowsKeepTheirCountsAndCutRowsAreCountedAgain) {
  DocumentList list = SixRows();
  CountingCheck check;
  PlaceIncomingDocuments(list, PathsOfRows(list, {1, 0}), 4, check.Check());
  EXPECT_EQ(list.Row(2), (CheckedDocument{L"r0", 1}));
  EXPECT_EQ(list.Row(3), (CheckedDocument{L"r1", 2}));

  const std::vector<std::wstring> cut = CutRows(list, {2});
  EXPECT_EQ(cut, Rows({L"r0"}));
  EXPECT_EQ(list.RowCount(), 5u);
  PlaceIncomingDocuments(list, cut, 0, check.Check());
  ASSERT_EQ(check.calls.size(), 1u);
  EXPECT_EQ(check.calls[0], Rows({L"r0"}));
  EXPECT_EQ(list.Row(0), (CheckedDocument{L"r0", 9}));
}

TEST(DocumentTransfer, NothingComesInWithoutAFileListOrAfterACancelledCheck) {
  DocumentList list = SixRows();
  CountingCheck check;
  const FileListPaths text = ParseUriList("Exhibit 12, pages 3 to 5");
  EXPECT_EQ(PlaceIncomingDocuments(list, text.paths, kAppendPosition, check.Check()), std::nullopt);
  EXPECT_TRUE(check.calls.empty()) << "no check for nothing";

  check.cancel = true;
  EXPECT_EQ(PlaceIncomingDocuments(list, Rows({L"r0", L"new"}), 0, check.Check()), std::nullopt);
  EXPECT_EQ(PathsOf(list), PathsOf(SixRows()));
}

TEST(DocumentTransfer, OnlyDocumentsWithPagesThatTheCheckKeepsArePlaced) {
  DocumentList list = SixRows();
  const DocumentCheck leaves_one_out = [](const std::vector<std::wstring>&) {
    return std::optional<std::vector<CheckedDocument>>({{L"kept", 3}});
  };
  EXPECT_EQ(PlaceIncomingDocuments(list, Rows({L"failed", L"kept"}), 2, leaves_one_out), (PlacedRows{2, 1}));
  EXPECT_EQ(list.RowPath(2), L"kept");
  EXPECT_EQ(list.RowCount(), 7u);
}

TEST(DocumentTransfer, TakenRowsComeInRowOrderOnceEach) {
  const DocumentList list = SixRows();
  EXPECT_EQ(PathsOfRows(list, {4, 1, 4}), Rows({L"r1", L"r4"}));
  EXPECT_TRUE(PathsOfRows(list, {}).empty());
}

}  // namespace
}  // namespace deskmill
