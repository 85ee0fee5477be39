// The rows of the Documents page without a window: moving, removing, sorting, renames
// reported by a run, where inserted documents land, the "List" section and the column
// widths.
#include "deskmill/src/core/document_list.h"

#include <gtest/gtest.h>

#include <map>

#include "deskmill/src/core/document_columns.h"
#include "deskmill/src/core/document_insert.h"
#include "support/tests/scratch.h"

namespace deskmill {
namespace {

// The rows' paths, and "*" after each selected one.
std::vector<std::wstring> Shown(const DocumentList& list) {
  std::vector<std::wstring> rows;
  for (std::size_t row = 0; row < list.RowCount(); ++row)
    rows.push_back(list.RowPath(row) + (list.IsSelected(row) ? L"*" : L""));
  return rows;
}

DocumentList ListOf(const std::vector<std::wstring>& paths, const std::vector<std::size_t>& selected = {}) {
  DocumentList list;
  for (std::size_t i = 0; i < paths.size(); ++i)
    list.InsertRow(i, {paths[i], static_cast<std::uint32_t>(i + 1)});
  for (const std::size_t row : selected) list.SetSelected(row, true);
  return list;
}

// The check as a test wants it: it records what it was asked and answers from a table
// of page counts, a missing or zero count meaning no row.
class StandInCheck : public DocumentCheck {
 public:
  std::optional<std::vector<CheckedDocument>> Check(const std::vector<std::wstring>& inputs,
                                                    bool expand_folders) override {
    asked.push_back(inputs);
    expanded.push_back(expand_folders);
    if (cancel) return std::nullopt;
    std::vector<CheckedDocument> documents;
    for (const std::wstring& input : inputs)
      if (counts.contains(input) && counts[input] > 0) documents.push_back({input, counts[input]});
    return documents;
  }

  std::map<std::wstring, std::uint32_t> counts;
  bool cancel = false;
  std::vector<std::vector<std::wstring>> asked;
  std::vector<bool> expanded;
};

TEST(DocumentRows, ColumnsShowNamePagesAndFolder) {
  DocumentList list;
  list.InsertRow(0, {L"/cases/2024/Brief A.PDF", 12});
  list.InsertRow(1, {L"loose.pdf", 3});
  EXPECT_EQ(list.CellText(0, DocumentColumn::kDocument), L"Brief A.PDF");
  EXPECT_EQ(list.CellText(0, DocumentColumn::kPages), L"12");
  EXPECT_EQ(list.CellText(0, DocumentColumn::kFolder), L"/cases/2024");
  EXPECT_EQ(list.CellText(1, DocumentColumn::kDocument), L"loose.pdf");
  EXPECT_EQ(list.CellText(1, DocumentColumn::kFolder), L"");
  EXPECT_EQ(list.RowPath(1), L"loose.pdf") << "a path without a folder comes back whole";
  EXPECT_EQ(list.TotalPages(), 15u);
}

TEST(DocumentRows, MoveUpLeavesTopRowsAndMovesTheOthersOneUp) {
  DocumentList list = ListOf({L"r0", L"r1", L"r2", L"r3", L"r4"}, {0, 1, 3});
  EXPECT_EQ(list.MoveUp(), std::optional<std::size_t>(2));
  EXPECT_EQ(Shown(list), (std::vector<std::wstring>{L"r0*", L"r1*", L"r3*", L"r2", L"r4"}));
}

TEST(DocumentRows, MovesShiftSelectedBlocksAsAWholeAndCarryTheFocus) {
  DocumentList list = ListOf({L"r0", L"r1", L"r2", L"r3", L"r4"}, {1, 2});
  list.SetFocusedRow(2);
  EXPECT_EQ(list.MoveDown(), std::optional<std::size_t>(3));
  EXPECT_EQ(Shown(list), (std::vector<std::wstring>{L"r0", L"r3", L"r1*", L"r2*", L"r4"}));
  EXPECT_EQ(list.FocusedRow(), std::optional<std::size_t>(3));
  EXPECT_EQ(list.MoveDown(), std::optional<std::size_t>(4));
  EXPECT_EQ(Shown(list), (std::vector<std::wstring>{L"r0", L"r3", L"r4", L"r1*", L"r2*"}));
}

TEST(DocumentRows, CommandsWithNothingToDoChangeNothing) {
  struct Case {
    const char* what;
    std::vector<std::wstring> rows;
    std::vector<std::size_t> selected;
    bool (*command)(DocumentList&);
  };
  const auto move_up = [](DocumentList& list) { return list.MoveUp().has_value(); };
  const auto move_down = [](DocumentList& list) { return list.MoveDown().has_value(); };
  const auto remove = [](DocumentList& list) { return list.RemoveSelected(); };
  const std::vector<Case> cases = {
      {"down with the last row selected", {L"a", L"b", L"c"}, {2}, move_down},
      {"up with the first row selected", {L"a", L"b", L"c"}, {0}, move_up},
      {"up with nothing selected", {L"a", L"b"}, {}, move_up},
      {"down on a single row", {L"a"}, {0}, move_down},
      {"remove with nothing selected", {L"a", L"b"}, {}, remove},
      {"remove on an empty list", {}, {}, remove},
  };
  for (const Case& c : cases) {
    DocumentList list = ListOf(c.rows, c.selected);
    const std::vector<std::wstring> before = Shown(list);
    EXPECT_FALSE(c.command(list)) << c.what;
    EXPECT_EQ(Shown(list), before) << c.what;
  }
}

TEST(DocumentRows, RemoveTakesEverySelectedRow) {
  DocumentList list = ListOf({L"a", L"b", L"c", L"d"}, {0, 2, 3});
  EXPECT_TRUE(list.RemoveSelected());
  EXPECT_EQ(Shown(list), (std::vector<std::wstring>{L"b"}));
}

TEST(DocumentRows, PagesSortAscendingThenDescendingKeepingSelection) {
  DocumentList list;
  for (const std::uint32_t pages : {5u, 12u, 1u, 5u}) list.InsertRow(99, {L"p" + std::to_wstring(pages), pages});
  list.SetSelected(1, true);
  list.SortByColumn(DocumentColumn::kPages);
  EXPECT_EQ(Shown(list), (std::vector<std::wstring>{L"p1", L"p5", L"p5", L"p12*"})) << "numbers, not texts";
  list.SortByColumn(DocumentColumn::kPages);
  EXPECT_EQ(Shown(list), (std::vector<std::wstring>{L"p12*", L"p5", L"p5", L"p1"}));
  list.SortByColumn(DocumentColumn::kPages);
  EXPECT_EQ(Shown(list), (std::vector<std::wstring>{L"p1", L"p5", L"p5", L"p12*"}));
}

TEST(DocumentRows, NamesSortWithAToZFoldedAndOtherCharactersByCodeUnit) {
  // "_" lies between "Z" and "a"; "\u00c9" above every ASCII letter and not folded.
  DocumentList list = ListOf({L"/f/b.pdf", L"/f/\u00c9t\u00e9.pdf", L"/f/_x.pdf", L"/f/A.pdf", L"/f/a.pdf"});
  list.SortByColumn(DocumentColumn::kDocument);
  EXPECT_EQ(Shown(list), (std::vector<std::wstring>{L"/f/_x.pdf", L"/f/A.pdf", L"/f/a.pdf", L"/f/b.pdf",
                                                    L"/f/\u00c9t\u00e9.pdf"}))
      << "A and a fold together only to sort; both stay rows";
  list.SortByColumn(DocumentColumn::kDocument);
  EXPECT_EQ(list.RowPath(0), L"/f/\u00c9t\u00e9.pdf");
  EXPECT_EQ(list.RowPath(4), L"/f/_x.pdf");
}

TEST(DocumentRows, FoldersSortByTheirText) {
  DocumentList list = ListOf({L"/b/x.pdf", L"/A/y.pdf", L"/a/c/z.pdf"});
  list.SortByColumn(DocumentColumn::kFolder);
  EXPECT_EQ(Shown(list), (std::vector<std::wstring>{L"/A/y.pdf", L"/a/c/z.pdf", L"/b/x.pdf"}));
}

TEST(DocumentRows, ZeroOrOneRowCountsAsAscendingAndSortsToItself) {
  DocumentList list = ListOf({L"only"});
  list.SortByColumn(DocumentColumn::kDocument);
  EXPECT_EQ(Shown(list), (std::vector<std::wstring>{L"only"}));
  DocumentList empty;
  empty.SortByColumn(DocumentColumn::kPages);
  EXPECT_TRUE(empty.IsListEmpty());
}

TEST(DocumentRows, RenameFindsTheRowAtItsReportedPlaceOrByItsOldPathExactly) {
  DocumentList list = ListOf({L"/d/one.pdf", L"/d/two.pdf", L"/d/Two.pdf"});
  // Reported as row 0, but the list was sorted meanwhile: found by its old path.
  EXPECT_TRUE(list.ApplyRename({0, L"/d/Two.pdf", L"/e/BATES-0003.pdf"}));
  EXPECT_EQ(Shown(list), (std::vector<std::wstring>{L"/d/one.pdf", L"/d/two.pdf", L"/e/BATES-0003.pdf"}));
  EXPECT_EQ(list.Row(2).page_count, 3u) << "the count stays";
  EXPECT_EQ(list.CellText(2, DocumentColumn::kFolder), L"/e");
  EXPECT_TRUE(list.ApplyRename({1, L"/d/two.pdf", L"/d/2.pdf"}));
  EXPECT_EQ(list.RowPath(1), L"/d/2.pdf");
  EXPECT_FALSE(list.ApplyRename({0, L"/d/ONE.pdf", L"/d/x.pdf"})) << "another letter case is another file";
  EXPECT_FALSE(list.ApplyRename({-1, L"/gone.pdf", L"/d/x.pdf"}));
  EXPECT_EQ(list.RowPath(0), L"/d/one.pdf");
}

TEST(DocumentRows, RunEntriesCarryRowPathCountAndOwner) {
  const DocumentList list = ListOf({L"/d/a.pdf", L"/d/b.pdf"});
  struct Sink : RenameSink {
    void PostRenamed(RenamedDocument) override {}
  } sink;
  const std::vector<DocumentEntry> entries = list.RunEntries(&sink);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].row, 1);
  EXPECT_EQ(entries[1].path, L"/d/b.pdf");
  EXPECT_EQ(entries[1].page_count, 2);
  EXPECT_EQ(entries[1].owner, &sink);
}

TEST(DocumentInsert, RowsOfTheListDroppedBackMoveWithoutACheckAndKeepTheirCounts) {
  DocumentList list = ListOf({L"r0", L"r1", L"r2", L"r3"});
  StandInCheck check;
  const InsertedRows inserted = InsertDocuments(list, check, {L"r0", L"r1"}, 3, true, true);
  EXPECT_TRUE(check.asked.empty());
  EXPECT_EQ(inserted.first, 1u);
  EXPECT_EQ(inserted.count, 2u);
  EXPECT_EQ(Shown(list), (std::vector<std::wstring>{L"r2", L"r0*", L"r1*", L"r3"}));
  EXPECT_EQ(list.Row(1).page_count, 1u);
  EXPECT_EQ(list.FocusedRow(), std::optional<std::size_t>(1));
}

TEST(DocumentInsert, AListedDocumentDroppedWithNewOnesIsCheckedAgainAndMovesToTheDrop) {
  DocumentList list = ListOf({L"r0", L"r1", L"r2"}, {2});
  StandInCheck check;
  check.counts = {{L"r0", 7}, {L"new", 4}, {L"empty", 0}};
  const InsertedRows inserted = InsertDocuments(list, check, {L"r0", L"new", L"empty"}, 2, true, true);
  ASSERT_EQ(check.asked.size(), 1u);
  EXPECT_TRUE(check.expanded[0]);
  EXPECT_EQ(inserted.first, 1u);
  EXPECT_EQ(inserted.count, 2u);
  EXPECT_EQ(Shown(list), (std::vector<std::wstring>{L"r1", L"r0*", L"new*", L"r2"}));
  EXPECT_EQ(list.Row(1).page_count, 7u) << "the new count replaces the listed one";
}

TEST(DocumentInsert, ADocumentFoundTwiceGetsTwoRows) {
  DocumentList list;
  StandInCheck check;
  check.counts = {{L"/d/twice.pdf", 2}};
  EXPECT_EQ(InsertDocuments(list, check, {L"/d/twice.pdf", L"/d/twice.pdf"}, 0, true, true).count, 2u);
  EXPECT_EQ(Shown(list), (std::vector<std::wstring>{L"/d/twice.pdf*", L"/d/twice.pdf*"}));
}

TEST(DocumentInsert, APositionBeyondTheLastRowAppendsAndACancelChangesNothing) {
  DocumentList list = ListOf({L"r0"});
  StandInCheck check;
  check.counts = {{L"a", 1}};
  EXPECT_EQ(InsertDocuments(list, check, {L"a"}, 1000, true, false).first, 1u);
  EXPECT_EQ(Shown(list), (std::vector<std::wstring>{L"r0", L"a"})) << "no selection asked for";
  check.cancel = true;
  const InsertedRows none = InsertDocuments(list, check, {L"b", L"a"}, 0, true, true);
  EXPECT_EQ(none.count, 0u);
  EXPECT_EQ(Shown(list), (std::vector<std::wstring>{L"r0", L"a"}));
}

TEST(ListState, SavesPathsInRowOrderAndLoadsThemThroughTheCheck) {
  const DocumentList saved = ListOf({L"/d/b\u00e9.pdf", L"/d/a.pdf"});
  nlohmann::json section;
  SaveListState(saved, section);
  EXPECT_EQ(section.dump(), "[\"/d/b\xc3\xa9.pdf\",\"/d/a.pdf\"]");

  DocumentList loaded = ListOf({L"old"});
  StandInCheck check;
  check.counts = {{L"/d/b\u00e9.pdf", 2}, {L"old", 1}};
  LoadListState(loaded, check, section);
  ASSERT_EQ(check.asked.size(), 1u);
  EXPECT_FALSE(check.expanded[0]) << "a list file names documents, not folders";
  EXPECT_EQ(check.asked[0], (std::vector<std::wstring>{L"/d/b\u00e9.pdf", L"/d/a.pdf"}));
  EXPECT_EQ(Shown(loaded), (std::vector<std::wstring>{L"/d/b\u00e9.pdf"})) << "what fails is left out";
}

TEST(ListState, AnEmptyListSavesAnEmptyArrayAndABadSectionLeavesTheListEmpty) {
  DocumentList list;
  nlohmann::json section = "stale";
  SaveListState(list, section);
  EXPECT_EQ(section.dump(), "[]");

  list = ListOf({L"kept?"});
  StandInCheck check;
  nlohmann::json mixed = nlohmann::json::parse(R"(["/d/a.pdf", 3])");
  try {
    LoadListState(list, check, mixed);
    ADD_FAILURE() << "a number among the paths must fail the load";
  } catch (const nlohmann::json::type_error& error) {
    EXPECT_EQ(error.id, 302);
    EXPECT_NE(std::string(error.what()).find("type must be string, but is number"), std::string::npos);
  }
  EXPECT_TRUE(list.IsListEmpty());
  EXPECT_TRUE(check.asked.empty());
}

TEST(ListColumns, WidthsComeBackAndZeroKeepsTheDefault) {
  const support::testing::ScratchFolder scratch;
  CRWRegistry registry(scratch.path() / "1.0.reg");
  constexpr int kDefault = 134;
  EXPECT_EQ(StoredColumnWidth(registry, 0, kDefault), kDefault);
  StoreColumnWidth(registry, 1, 250, kDefault);
  StoreColumnWidth(registry, 2, 0, kDefault);
  EXPECT_EQ(StoredColumnWidth(registry, 1, kDefault), 250);
  EXPECT_EQ(StoredColumnWidth(registry, 2, kDefault), kDefault);
  StoreColumnWidth(registry, 0, kDefault, kDefault);
  EXPECT_EQ(registry.ReadDword("listcol0", 1), 0u) << "a default width is not frozen for a later font";
  EXPECT_EQ(StoredColumnWidth(registry, 0, 2 * kDefault), 2 * kDefault);
  registry.WriteDword("listcol0", 0x10000u | 120u);
  EXPECT_EQ(StoredColumnWidth(registry, 0, kDefault), 120) << "only the low 16 bits are a width";
}

}  // namespace
}  // namespace deskmill
