// The rows of the Documents page without a window: moving, removing, sorting, renames
// reported by a run, where inserted documents land, the "List" section and the column
// widths.
#include "deskmill/src/core/documents/document_list.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>

#include "deskmill/src/core/documents/document_columns.h"
#include "deskmill/src/core/documents/document_insert.h"
#include "deskmill/src/core/app/text.h"
#include "test_support/scratch.h"

namespace deskmill {
namespace {

// The rows' paths, and "*" after each selected one.
std::vector<std::wstring> ShownRows(const DocumentList& list) {
  // Each row is written as its path, with "*" appended when it is selected, so a single vector
  // comparison checks both the order and the selection.
  std::vector<std::wstring> rows;
  for (std::size_t row = 0; row < list.RowCount(); ++row)
    rows.push_back(list.RowPath(row) + (list.IsSelected(row) ? L"*" : L""));
  return rows;
}

// Row i gets paths[i] and i + 1 pages, so a page count shows where a row started: the third path
// has 3 pages. Inserting at i always appends, because the list already holds i rows.
DocumentList ListOf(const std::vector<std::wstring>& paths, const std::vector<std::size_t>& selected = {}) {
  DocumentList list;
  for (std::size_t i = 0; i < paths.size(); ++i)
    list.InsertRow(i, {paths[i], static_cast<std::uint32_t>(i + 1)});
  // Selection is set only after every row is in, so the indices in `selected` are final row
  // positions.
  for (const std::size_t row : selected) list.SetSelected(row, true);
  return list;
}

// The check as a test wants it: it records what it was asked and answers from a table
// of page counts, a missing or zero count meaning no row.
class StandInCheck : public DocumentCheck {
 public:
  // Each call is recorded before the cancel test, so a test can see that a check was asked even
  // when it was cancelled. A nullopt result stands for a cancel, while an empty vector means no
  // document was found.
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

  // These are the page counts, keyed by the exact path text, so "/d/A.pdf" and "/d/a.pdf" are
  // different keys.
  std::map<std::wstring, std::uint32_t> counts;
  bool cancel = false;
  // There is one entry per call, and `expanded` holds that call's folder flag at the same index.
  std::vector<std::vector<std::wstring>> asked;
  std::vector<bool> expanded;
};

// The expected cells split each path at its last "/": the name after it, the folder before it. A
// path with no "/" has an empty folder. TotalPages is 12 + 3 = 15.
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

// With rows 0, 1 and 3 selected, rows 0 and 1 cannot rise, so they stay where they are. Only r3
// moves, swapping with r2, and the returned 2 is where r3 lands.
TEST(DocumentRows, MoveUpLeavesTopRowsAndMovesTheOthersOneUp) {
  DocumentList list = ListOf({L"r0", L"r1", L"r2", L"r3", L"r4"}, {0, 1, 3});
  EXPECT_EQ(list.MoveUp(), std::optional<std::size_t>(2));
  EXPECT_EQ(ShownRows(list), (std::vector<std::wstring>{L"r0*", L"r1*", L"r3*", L"r2", L"r4"}));
}

// The block r1, r2 with the focus on r2 moves down past r3. The returned 3 is both r2's new row
// and the new focused row.
TEST(DocumentRows, MovesShiftSelectedBlocksAsAWholeAndCarryTheFocus) {
  DocumentList list = ListOf({L"r0", L"r1", L"r2", L"r3", L"r4"}, {1, 2});
  list.SetFocusedRow(2);
  EXPECT_EQ(list.MoveDown(), std::optional<std::size_t>(3));
  EXPECT_EQ(ShownRows(list), (std::vector<std::wstring>{L"r0", L"r3", L"r1*", L"r2*", L"r4"}));
  EXPECT_EQ(list.FocusedRow(), std::optional<std::size_t>(3));
  // On the second move r4 is the only row below the block, so the block ends at rows 3 and 4, and
  // 4 is returned.
  EXPECT_EQ(list.MoveDown(), std::optional<std::size_t>(4));
  EXPECT_EQ(ShownRows(list), (std::vector<std::wstring>{L"r0", L"r3", L"r4", L"r1*", L"r2*"}));
}

// Each case runs one command that has nothing to do. It must return false and leave every path and
// selection mark exactly as it was.
TEST(DocumentRows, CommandsWithNothingToDoChangeNothing) {
  struct Case {
    const char* what;
    std::vector<std::wstring> rows;
    std::vector<std::size_t> selected;
    bool (*command)(DocumentList&);
  };
  // These lambdas capture nothing, so they convert to the plain function pointer that
  // Case::command holds.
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
    const std::vector<std::wstring> before = ShownRows(list);
    EXPECT_FALSE(c.command(list)) << c.what;
    EXPECT_EQ(ShownRows(list), before) << c.what;
  }
}

// The selection {0, 2, 3} is not contiguous, and all of it is removed in one call.
TEST(DocumentRows, RemoveTakesEverySelectedRow) {
  DocumentList list = ListOf({L"a", L"b", L"c", L"d"}, {0, 2, 3});
  EXPECT_TRUE(list.RemoveSelected());
  EXPECT_EQ(ShownRows(list), (std::vector<std::wstring>{L"b"}));
}

// Position 99 lies past the end, so each row is appended and the list starts as p5, p12, p1, p5.
// Only p12, at row 1, is selected.
TEST(DocumentRows, PagesSortAscendingThenDescendingKeepingSelection) {
  DocumentList list;
  for (const std::uint32_t pages : {5u, 12u, 1u, 5u}) list.InsertRow(99, {L"p" + std::to_wstring(pages), pages});
  list.SetSelected(1, true);
  list.SortByColumn(DocumentColumn::kPages);
  // As text "12" would sort before "5"; numbers put p12 last. The selection mark follows p12
  // through every sort.
  EXPECT_EQ(ShownRows(list), (std::vector<std::wstring>{L"p1", L"p5", L"p5", L"p12*"})) << "numbers, not texts";
  // Sorting the same column again reverses the order, and a third sort restores ascending order.
  // The two p5 rows have the same path, so their relative order cannot show.
  list.SortByColumn(DocumentColumn::kPages);
  EXPECT_EQ(ShownRows(list), (std::vector<std::wstring>{L"p12*", L"p5", L"p5", L"p1"}));
  list.SortByColumn(DocumentColumn::kPages);
  EXPECT_EQ(ShownRows(list), (std::vector<std::wstring>{L"p1", L"p5", L"p5", L"p12*"}));
}

TEST(DocumentRows, NamesSortWithAToZFoldedAndOtherCharactersByCodeUnit) {
  // "_" lies between "Z" and "a"; "\u00c9" above every ASCII letter and not folded.
  DocumentList list = ListOf({L"/f/b.pdf", L"/f/\u00c9t\u00e9.pdf", L"/f/_x.pdf", L"/f/A.pdf", L"/f/a.pdf"});
  list.SortByColumn(DocumentColumn::kDocument);
  EXPECT_EQ(ShownRows(list), (std::vector<std::wstring>{L"/f/_x.pdf", L"/f/A.pdf", L"/f/a.pdf", L"/f/b.pdf",
                                                    L"/f/\u00c9t\u00e9.pdf"}))
      << "A and a fold together only to sort; both stay rows";
  // The second sort by name is descending, so the row that sorted last now comes first and "_x"
  // ends at row 4.
  list.SortByColumn(DocumentColumn::kDocument);
  EXPECT_EQ(list.RowPath(0), L"/f/\u00c9t\u00e9.pdf");
  EXPECT_EQ(list.RowPath(4), L"/f/_x.pdf");
}

// The folders are "/b", "/A" and "/a/c". "/A" and "/a/c" compare equal until "/A" runs out, so the
// shorter one comes first, and both come before "/b".
TEST(DocumentRows, FoldersSortByTheirText) {
  DocumentList list = ListOf({L"/b/x.pdf", L"/A/y.pdf", L"/a/c/z.pdf"});
  list.SortByColumn(DocumentColumn::kFolder);
  EXPECT_EQ(ShownRows(list), (std::vector<std::wstring>{L"/A/y.pdf", L"/a/c/z.pdf", L"/b/x.pdf"}));
}

// A single row and an empty list come out of any sort unchanged.
TEST(DocumentRows, ZeroOrOneRowCountsAsAscendingAndSortsToItself) {
  DocumentList list = ListOf({L"only"});
  list.SortByColumn(DocumentColumn::kDocument);
  EXPECT_EQ(ShownRows(list), (std::vector<std::wstring>{L"only"}));
  DocumentList empty;
  empty.SortByColumn(DocumentColumn::kPages);
  EXPECT_TRUE(empty.IsListEmpty());
}

// In ListOf's list "/d/Two.pdf" is row 2 with 3 pages, while "/d/two.pdf" at row 1 differs from it
// only in letter case.
TEST(DocumentRows, RenameFindsTheRowAtItsReportedPlaceOrByItsOldPathExactly) {
  DocumentList list = ListOf({L"/d/one.pdf", L"/d/two.pdf", L"/d/Two.pdf"});
  // Reported as row 0, but the list was sorted meanwhile: found by its old path.
  EXPECT_TRUE(list.ApplyRename({0, L"/d/Two.pdf", L"/e/BATES-0003.pdf"}));
  EXPECT_EQ(ShownRows(list), (std::vector<std::wstring>{L"/d/one.pdf", L"/d/two.pdf", L"/e/BATES-0003.pdf"}));
  EXPECT_EQ(list.Row(2).page_count, 3u) << "the count stays";
  EXPECT_EQ(list.CellText(2, DocumentColumn::kFolder), L"/e");
  // Here the reported row 1 does hold the old path, so the row is found at its reported place.
  EXPECT_TRUE(list.ApplyRename({1, L"/d/two.pdf", L"/d/2.pdf"}));
  EXPECT_EQ(list.RowPath(1), L"/d/2.pdf");
  // No row's path matches "/d/ONE.pdf" exactly, so nothing is renamed and false comes back.
  EXPECT_FALSE(list.ApplyRename({0, L"/d/ONE.pdf", L"/d/x.pdf"})) << "another letter case is another file";
  // A row of -1 paired with a path the list never held finds nothing, and row 0 keeps its path.
  EXPECT_FALSE(list.ApplyRename({-1, L"/gone.pdf", L"/d/x.pdf"}));
  EXPECT_EQ(list.RowPath(0), L"/d/one.pdf");
}

// Each entry carries the row index, the path, the page count (2 for the second ListOf row) and the
// sink as its owner.
TEST(DocumentRows, RunEntriesCarryRowPathCountAndOwner) {
  const DocumentList list = ListOf({L"/d/a.pdf", L"/d/b.pdf"});
  // The empty overrides only make Sink a concrete RenameSink whose address can be compared.
  struct Sink : RenameSink {
    void PostRenamed(RenamedDocument) override {}
    void PostStamped(StampedDocument) override {}
  } sink;
  const std::vector<DocumentEntry> entries = list.RunEntries(&sink);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].row, 1);
  EXPECT_EQ(entries[1].path, L"/d/b.pdf");
  EXPECT_EQ(entries[1].page_count, 2);
  EXPECT_EQ(entries[1].owner, &sink);
}

// Every dropped path is already in the list, so no check is asked. Position 3 means "before r3".
// Once r0 and r1 are taken out, r3 sits at row 1, so the block lands at rows 1 and 2.
TEST(DocumentInsert, RowsOfTheListDroppedBackMoveWithoutACheckAndKeepTheirCounts) {
  DocumentList list = ListOf({L"r0", L"r1", L"r2", L"r3"});
  StandInCheck check;
  const InsertedRows inserted = InsertDocuments(list, check, {L"r0", L"r1"}, 3, true, true);
  EXPECT_TRUE(check.asked.empty());
  EXPECT_EQ(inserted.first, 1u);
  EXPECT_EQ(inserted.count, 2u);
  EXPECT_EQ(ShownRows(list), (std::vector<std::wstring>{L"r2", L"r0*", L"r1*", L"r3"}));
  // r0 keeps the single page ListOf gave it, because a row that is only moved is not counted
  // again.
  EXPECT_EQ(list.Row(1).page_count, 1u);
  EXPECT_EQ(list.FocusedRow(), std::optional<std::size_t>(1));
}

// One call checks the listed r0 together with the new paths, with folder expansion. "empty" gets 0
// pages and is left out. The drop point, before r2, becomes row 1 once r0 is taken out.
TEST(DocumentInsert, AListedDocumentDroppedWithNewOnesIsCheckedAgainAndMovesToTheDrop) {
  DocumentList list = ListOf({L"r0", L"r1", L"r2"}, {2});
  StandInCheck check;
  check.counts = {{L"r0", 7}, {L"new", 4}, {L"empty", 0}};
  const InsertedRows inserted = InsertDocuments(list, check, {L"r0", L"new", L"empty"}, 2, true, true);
  ASSERT_EQ(check.asked.size(), 1u);
  EXPECT_TRUE(check.expanded[0]);
  EXPECT_EQ(inserted.first, 1u);
  EXPECT_EQ(inserted.count, 2u);
  // r2's earlier selection mark is gone: only the inserted rows end up selected.
  EXPECT_EQ(ShownRows(list), (std::vector<std::wstring>{L"r1", L"r0*", L"new*", L"r2"}));
  EXPECT_EQ(list.Row(1).page_count, 7u) << "the new count replaces the listed one";
}

// One file under two names gets one row: a second row would number its pages twice.
TEST(DocumentInsert, AFileAlreadyListedOrFoundTwiceIsLeftOutAndNamed) {
  // A.pdf is reachable here under four names: its own path, a symbolic link, a hard link and a
  // path with "..". B.pdf is a second, distinct file.
  test_support::ScratchFolder scratch;
  const std::filesystem::path docs = scratch / "docs";
  std::filesystem::create_directories(docs);
  test_support::write_file(docs / "A.pdf", "%PDF-1.4");
  test_support::write_file(docs / "B.pdf", "%PDF-1.4");
  std::filesystem::create_symlink(docs / "A.pdf", scratch / "link to A.pdf");
  std::filesystem::create_hard_link(docs / "A.pdf", scratch / "hard A.pdf");
  const auto wide = [](const std::filesystem::path& path) { return Utf8ToWide(path.string()); };
  const std::wstring a = wide(docs / "A.pdf");
  const std::wstring b = wide(docs / "B.pdf");
  const std::wstring dotted = wide(scratch / "docs" / ".." / "docs" / "A.pdf");
  const std::wstring link = wide(scratch / "link to A.pdf");
  const std::wstring hard = wide(scratch / "hard A.pdf");
  struct Case {
    const char* what;
    std::vector<std::wstring> listed;
    std::vector<std::wstring> dropped;
    std::vector<std::wstring> rows;
    // Each pair holds the dropped path that was left out and the path of the row or earlier drop
    // it duplicates.
    std::vector<SameFile> left_out;
  };
  // Position 1000 appends and the last argument is false, so no selection is involved. Only the
  // rows and the left-out pairs are compared.
  const std::vector<Case> cases = {
      {"a symbolic link to a listed file", {a}, {link, b}, {a, b}, {{link, a}}},
      {"the listed path with ..", {a}, {dotted}, {a}, {{dotted, a}}},
      {"a hard link", {a}, {hard}, {a}, {{hard, a}}},
      {"one path twice in one drop", {}, {b, b}, {b}, {{b, b}}},
      {"a file and its link in one drop", {}, {a, link}, {a}, {{link, a}}},
      {"the listed path itself moves, as before", {a, b}, {a}, {b, a}, {}},
      {"a missing file named twice", {}, {L"/nowhere/x.pdf", L"/nowhere/x.pdf"}, {L"/nowhere/x.pdf"},
       {{L"/nowhere/x.pdf", L"/nowhere/x.pdf"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DocumentList list = ListOf(c.listed);
    StandInCheck check;
    // Every dropped path gets 2 pages, so no path is lost to a missing count and only duplicates
    // are left out. The missing-file case shows that identical path text counts as a duplicate
    // even when no file exists.
    for (const std::wstring& path : c.dropped) check.counts[path] = 2;
    const InsertedRows inserted = InsertDocuments(list, check, c.dropped, 1000, true, false);
    std::vector<std::wstring> rows;
    for (std::size_t row = 0; row < list.RowCount(); ++row) rows.push_back(list.RowPath(row));
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(inserted.left_out, c.left_out);
  }
}

// Position 1000 lies past the single row, so "a" lands at row 1 and inserted.first is 1.
TEST(DocumentInsert, APositionBeyondTheLastRowAppendsAndACancelChangesNothing) {
  DocumentList list = ListOf({L"r0"});
  StandInCheck check;
  check.counts = {{L"a", 1}};
  EXPECT_EQ(InsertDocuments(list, check, {L"a"}, 1000, true, false).first, 1u);
  EXPECT_EQ(ShownRows(list), (std::vector<std::wstring>{L"r0", L"a"})) << "no selection asked for";
  // With the check cancelled nothing moves, not even the listed "a", and the count is 0.
  check.cancel = true;
  const InsertedRows none = InsertDocuments(list, check, {L"b", L"a"}, 0, true, true);
  EXPECT_EQ(none.count, 0u);
  EXPECT_EQ(ShownRows(list), (std::vector<std::wstring>{L"r0", L"a"}));
}

// The section is a JSON array of UTF-8 paths in row order.
TEST(ListState, SavesPathsInRowOrderAndLoadsThemThroughTheCheck) {
  const DocumentList saved = ListOf({L"/d/b\u00e9.pdf", L"/d/a.pdf"});
  nlohmann::json section;
  SaveListState(saved, section);
  EXPECT_EQ(section.dump(), "[\"/d/b\xc3\xa9.pdf\",\"/d/a.pdf\"]");

  // Loading replaces the whole list: "old" disappears even though the check knows it, because only
  // the saved paths are asked for. "/d/a.pdf" has no count and is left out.
  DocumentList loaded = ListOf({L"old"});
  StandInCheck check;
  check.counts = {{L"/d/b\u00e9.pdf", 2}, {L"old", 1}};
  const LoadedList result = LoadListState(loaded, check, section, CanceledListCheck::kKeepCurrentList);
  ASSERT_EQ(check.asked.size(), 1u);
  EXPECT_FALSE(check.expanded[0]) << "a list file names documents, not folders";
  EXPECT_EQ(check.asked[0], (std::vector<std::wstring>{L"/d/b\u00e9.pdf", L"/d/a.pdf"}));
  EXPECT_EQ(ShownRows(loaded), (std::vector<std::wstring>{L"/d/b\u00e9.pdf"})) << "what fails is left out";
  EXPECT_FALSE(result.unchecked_because);
}

// The list stays as it was while the check runs and after it is cancelled; rows that
// cannot be checked at all are kept as they were saved, with no count.
TEST(ListState, TheRowsChangeOnlyOnceTheCheckHasAnswered) {
  // The list starts as "old" with 1 page. Both saved paths have 3 pages, so row 0 shows 3 when
  // checked, 0 when kept unchecked, and 1 when the old list stays.
  nlohmann::json section = nlohmann::json::parse(R"(["/d/a.pdf","/d/b.pdf"])");
  struct Case {
    const char* what;
    bool cancel;
    bool unavailable;
    CanceledListCheck on_cancel;
    std::vector<std::wstring> rows;
    std::uint32_t pages;
  };
  const std::vector<Case> cases = {
      {"checked", false, false, CanceledListCheck::kKeepCurrentList, {L"/d/a.pdf", L"/d/b.pdf"}, 3},
      {"no servers", false, true, CanceledListCheck::kKeepCurrentList, {L"/d/a.pdf", L"/d/b.pdf"}, 0},
      {"cancelled at the start-up", true, false, CanceledListCheck::kKeepRowsUnchecked, {L"/d/a.pdf", L"/d/b.pdf"}, 0},
      {"cancelled while opening", true, false, CanceledListCheck::kKeepCurrentList, {L"old"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DocumentList list = ListOf({L"old"});
    // Check asserts, from inside the check itself, that LoadListState has not yet touched the
    // rows.
    struct WatchingCheck : StandInCheck {
      DocumentList* list = nullptr;
      bool unavailable = false;
      std::optional<std::vector<CheckedDocument>> Check(const std::vector<std::wstring>& inputs, bool expand) override {
        EXPECT_EQ(ShownRows(*list), std::vector<std::wstring>{L"old"}) << "the list changed during the check";
        // A thrown CheckUnavailable leads, per the "no servers" case, to the saved rows kept with
        // no count and a reason set in unchecked_because.
        if (unavailable) throw CheckUnavailable("Could not find pagemill.");
        return StandInCheck::Check(inputs, expand);
      }
    } check;
    check.list = &list;
    check.unavailable = c.unavailable;
    check.cancel = c.cancel;
    check.counts = {{L"/d/a.pdf", 3}, {L"/d/b.pdf", 3}};
    LoadedList loaded;
    // Only a cancel under kKeepCurrentList throws ListCheckCanceled. Then `loaded` stays default,
    // with no reason, which matches the page count of 1 that the old row keeps.
    if (c.cancel && c.on_cancel == CanceledListCheck::kKeepCurrentList) {
      EXPECT_THROW(LoadListState(list, check, section, c.on_cancel), ListCheckCanceled);
    } else {
      loaded = LoadListState(list, check, section, c.on_cancel);
    }
    EXPECT_EQ(ShownRows(list), c.rows);
    EXPECT_EQ(list.Row(0).page_count, c.pages);
    // A reason is expected exactly in the cases where the rows were kept without a count.
    EXPECT_EQ(loaded.unchecked_because.has_value(), c.pages == 0);
  }
}

// An empty list overwrites even a section that held a string, leaving "[]".
TEST(ListState, AnEmptyListSavesAnEmptyArrayAndABadSectionLeavesTheListAsItWas) {
  DocumentList list;
  nlohmann::json section = "stale";
  SaveListState(list, section);
  EXPECT_EQ(section.dump(), "[]");

  list = ListOf({L"kept"});
  StandInCheck check;
  // The second element is a number, and the message names it as row 2, counting rows from 1.
  nlohmann::json mixed = nlohmann::json::parse(R"(["/d/a.pdf", 3])");
  try {
    LoadListState(list, check, mixed, CanceledListCheck::kKeepCurrentList);
    ADD_FAILURE() << "a number among the paths must fail the load";
  } catch (const SectionError& error) {
    EXPECT_NE(std::string(error.what()).find("holds a number in row 2, where a document's path belongs"),
              std::string::npos)
        << error.what();
  }
  // The bad section is refused before any check, and the list keeps its one row.
  EXPECT_EQ(ShownRows(list), std::vector<std::wstring>{L"kept"});
  EXPECT_TRUE(check.asked.empty());
}

// A hostile list is refused before any document is checked, and names the row.
TEST(ListState, ListsPastTheBoundsOrWithControlCharactersAreRefused) {
  struct Case {
    const char* what;
    nlohmann::json section;
    const char* reason;
  };
  nlohmann::json many = nlohmann::json::array();
  // The loop runs from 0 through kMaxListRows, one path past the bound. The expected message ties
  // that bound to 100000.
  for (std::size_t row = 0; row <= kMaxListRows; ++row) many.push_back("/d/" + std::to_string(row) + ".pdf");
  // Each message names the first offending row, counted from 1, and is compared whole.
  const std::vector<Case> cases = {
      {"too many rows", many, "holds 100001 documents; a list may hold at most 100000"},
      {"a NUL byte", nlohmann::json::array({"/d/a.pdf", std::string("/d/b\0.pdf", 9)}),
       "holds a control character in the path of row 2"},
      {"a line break", nlohmann::json::array({"/d/a\n.pdf"}), "holds a control character in the path of row 1"},
      {"an escape", nlohmann::json::array({"/d/a.pdf", "/d/b.pdf", "/d/\x1b[2J.pdf"}),
       "holds a control character in the path of row 3"},
      {"a delete", nlohmann::json::array({"/d/\x7f.pdf"}), "holds a control character in the path of row 1"},
      {"a path longer than any", nlohmann::json::array({"/" + std::string(5000, 'a')}),
       "holds a path longer than any file's in row 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DocumentList list = ListOf({L"kept"});
    StandInCheck check;
    nlohmann::json section = c.section;
    try {
      // Even in the mode that keeps unchecked rows, a section past the bounds is refused and the
      // current list stays.
      LoadListState(list, check, section, CanceledListCheck::kKeepRowsUnchecked);
      ADD_FAILURE() << "loaded";
    } catch (const SectionBoundsError& error) {
      EXPECT_EQ(std::string(error.what()), c.reason);
    }
    EXPECT_TRUE(check.asked.empty());
    EXPECT_EQ(ShownRows(list), std::vector<std::wstring>{L"kept"});
  }
}

// The widths live in a registry file inside the scratch folder. A column with nothing stored gives
// back the default that is passed in.
TEST(ListColumns, WidthsComeBackAndZeroKeepsTheDefault) {
  const test_support::ScratchFolder scratch;
  CRWRegistry registry(scratch.path() / "1.0.reg");
  constexpr int kDefault = 134;
  EXPECT_EQ(StoredColumnWidth(registry, 0, kDefault), kDefault);
  StoreColumnWidth(registry, 1, 250, kDefault);
  // Storing 0 leaves the default in force for column 2.
  StoreColumnWidth(registry, 2, 0, kDefault);
  EXPECT_EQ(StoredColumnWidth(registry, 1, kDefault), 250);
  EXPECT_EQ(StoredColumnWidth(registry, 2, kDefault), kDefault);
  // Storing a width equal to the default writes 0 under "listcol0". A later, larger default of 268
  // is then returned instead of a frozen 134.
  StoreColumnWidth(registry, 0, kDefault, kDefault);
  EXPECT_EQ(registry.ReadDword("listcol0", 1), 0u) << "a default width is not frozen for a later font";
  EXPECT_EQ(StoredColumnWidth(registry, 0, 2 * kDefault), 2 * kDefault);
  // 0x10000 | 120 sets a bit above the low 16, and only the low 16 bits, 120, are read back.
  registry.WriteDword("listcol0", 0x10000u | 120u);
  EXPECT_EQ(StoredColumnWidth(registry, 0, kDefault), 120) << "only the low 16 bits are a width";
}

}  // namespace
}  // namespace deskmill
