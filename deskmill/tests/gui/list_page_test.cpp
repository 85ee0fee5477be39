// The Documents page in a real window under the X server of under_xvfb, driven in this
// process: documents enter through the page's own insert path and are counted by the
// real pagemill; the rows are read back from the list control, sorted by clicks on each
// column, and shot to $GUI_SHOTS. The progress dialog is driven with a stand-in worker.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stdlib.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/frame.h>
#include <wx/debug.h>
#include <wx/init.h>
#include <wx/utils.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#include "deskmill/src/core/app/exceptions.h"
#include "deskmill/src/core/documents/file_uri_list.h"
#include "deskmill/src/core/progress/progress_reporter.h"
#include "deskmill/src/core/app/text.h"
#include "deskmill/src/gui/documents/list_page.h"
#include "deskmill/src/gui/progress/progress_dlg.h"
#include "deskmill/tests/gui/clipboard_offer.h"
#include "deskmill/tests/gui/window_shots.h"
#include "deskmill/tests/server_pool_fixture.h"
#include "test_support/scratch.h"
#include "test_support/pdf_fixture.h"

namespace deskmill::gui {
namespace {

namespace fs = std::filesystem;

// A PDF of `pages` pages of our own at `path`.
void WritePdf(const fs::path& path, int pages) {
  test_support::write_file(path, pagemill::testing::pdf_with_pages(pages, std::to_string(pages)));
}

int QpdfPageCount(const fs::path& pdf) {
  const std::string command = "qpdf --show-npages '" + pdf.string() + "'";
  FILE* const pipe = ::popen(command.c_str(), "r");
  int pages = -1;
  if (pipe != nullptr) {
    if (std::fscanf(pipe, "%d", &pages) != 1) pages = -1;
    ::pclose(pipe);
  }
  return pages;
}

// Presses the first button at `from`, moves the pointer to `to` in steps, holds it there
// `hold_seconds` and lets go, with xdotool on another thread while this one runs the
// toolkit (which runs its own loop while a drag goes on).
void DragWithPointer(const wxPoint& from, const wxPoint& to, double hold_seconds) {
  std::atomic<bool> done = false;
  std::thread pointer([&] {
    std::string command = "xdotool mousemove " + std::to_string(from.x) + " " + std::to_string(from.y) +
                          " sleep 0.3 mousedown 1";
    for (int step = 1; step <= 10; ++step)
      command += " sleep 0.1 mousemove " + std::to_string(from.x + step) + " " +
                 std::to_string(from.y + (to.y - from.y) * step / 10);
    command += " sleep " + std::to_string(hold_seconds) + " mouseup 1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    done = true;
  });
  for (int tries = 0; tries < 1000 && !done; ++tries) {
    wxYield();
    wxMilliSleep(10);
  }
  pointer.join();
  Settle();
}

// A column's width before the user changes it: in step with the page's font.
int DefaultColumnWidth(const wxWindow& page) { return page.ConvertDialogToPixels(wxSize(kDefaultColumnDialogUnits, 0)).x; }

class NullMessages : public MessageService {
 public:
  int Show(const wxString& text, long) override {
    shown.push_back(text.ToStdString());
    return wxOK;
  }
  std::vector<std::string> shown;
};

// A check whose servers fail stops for the user's answer, and one whose servers never
// connect waits for them; no one answers in a test, which then sat silent inside the
// modal dialog until ctest's bound. A progress dialog still open after a bound that only
// proves a hang fails the test with its status line, and is cancelled and closed.
class UnendingProgressGuard : public wxTimer {
 public:
  UnendingProgressGuard() { Start(1000); }
  void Notify() override {
    CProgressDlg* const dialog = OpenProgressDialog();
    if (dialog == nullptr) {
      opened_.reset();
      return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!opened_) opened_ = now;
    if (now - *opened_ < kBound) return;
    if (!told_) {
      const auto* const status = dynamic_cast<const wxTextCtrl*>(dialog->FindWindow(1008));
      ADD_FAILURE() << "a progress dialog was still open after " << kBound.count() << " s, showing \""
                    << (status != nullptr ? status->GetValue().utf8_string() : std::string()) << "\"";
      told_ = true;
    }
    // The first press cancels the worker, a later one closes the dialog it leaves.
    dialog->PressCancel();
  }

 private:
  static constexpr std::chrono::seconds kBound{180};
  static CProgressDlg* OpenProgressDialog() {
    for (wxWindow* const window : wxTopLevelWindows) {
      auto* const dialog = dynamic_cast<CProgressDlg*>(window);
      if (dialog != nullptr && dialog->IsModal()) return dialog;
    }
    return nullptr;
  }

  std::optional<std::chrono::steady_clock::time_point> opened_;
  bool told_ = false;
};

class ListPageWindow : public ::testing::Test {
 protected:
  ListPageWindow()
      : registry_(scratch_.path() / "1.0.reg"),
        launcher_(scratch_.path() / "opened.txt"),
        frame_(new wxFrame(nullptr, wxID_ANY, "Documents page", wxPoint(0, 0), wxSize(760, 520))),
        page_(new CListPage(frame_, {registry_, messages_, launcher_, servers_})) {
    frame_->Show();
    Settle();
  }
  ~ListPageWindow() override {
    frame_->Destroy();
    Settle();
  }

  // The documents the test drops: a few small PDFs of as many pages each, two in a
  // subfolder and one with a capital extension, and a text file the folder search passes over.
  fs::path DropFolder() {
    const fs::path folder = scratch_.path() / "drop";
    fs::create_directories(folder / "inner");
    WritePdf(folder / "Eleven pages.pdf", 11);
    WritePdf(folder / "overlay.PDF", 4);
    WritePdf(folder / "inner" / "double.pdf", 2);
    WritePdf(folder / "inner" / "boxes.pdf", 5);
    WritePdf(folder / "a minimal.pdf", 1);
    std::ofstream(folder / "notes.txt") << "not a document";
    return folder;
  }

  std::vector<std::wstring> Column(int column) {
    std::vector<std::wstring> texts;
    CListControlWithTip& list = page_->listControl();
    for (long row = 0; row < list.GetItemCount(); ++row) texts.push_back(list.GetItemText(row, column).ToStdWstring());
    return texts;
  }

  void ClickColumn(int column) {
    CListControlWithTip& list = page_->listControl();
    wxListEvent click(wxEVT_LIST_COL_CLICK, list.GetId());
    click.SetEventObject(&list);
    click.m_col = column;
    list.GetEventHandler()->ProcessEvent(click);
    Settle();
  }

  test_support::ScratchFolder scratch_;
  UnendingProgressGuard unending_progress_;
  CRWRegistry registry_;
  ServerPoolSource servers_;
  NullMessages messages_;
  RecordingLauncher launcher_;
  wxFrame* frame_;
  CListPage* page_;
};

TEST_F(ListPageWindow, AnEmptyListShowsItsHint) {
  EXPECT_EQ(page_->listControl().GetItemCount(), 0);
  Screenshot("documents-empty");
  EXPECT_TRUE(page_->listControl().IsShowingHint());
}

TEST_F(ListPageWindow, ACorpusFolderLandsAsRowsWithTheCountsQpdfGives) {
  const fs::path folder = DropFolder();
  EXPECT_EQ(page_->InsertDocuments({Utf8ToWide(folder.string())}, 0), 5u);
  Settle();
  ASSERT_EQ(page_->listControl().GetItemCount(), 5);
  EXPECT_FALSE(page_->listControl().IsShowingHint());
  const std::vector<std::wstring> names = Column(0);
  const std::vector<std::wstring> pages = Column(1);
  const std::vector<std::wstring> folders = Column(2);
  for (std::size_t row = 0; row < names.size(); ++row) {
    const fs::path path = fs::path(WideToUtf8(folders[row])) / WideToUtf8(names[row]);
    EXPECT_TRUE(fs::exists(path)) << path;
    EXPECT_EQ(pages[row], std::to_wstring(QpdfPageCount(path))) << path;
    EXPECT_NE(page_->listControl().GetItemState(static_cast<long>(row), wxLIST_STATE_SELECTED), 0)
        << "dropped rows are selected";
  }
  // Breadth first: the folder's own documents before those of its subfolder.
  EXPECT_EQ(folders[3], Utf8ToWide((folder / "inner").string()));
  EXPECT_EQ(folders[4], Utf8ToWide((folder / "inner").string()));
  EXPECT_TRUE(messages_.shown.empty());
  Screenshot("documents-rows");
}

TEST_F(ListPageWindow, TheFolderColumnFillsTheListAsTheWindowGrowsAndShrinks) {
  ASSERT_EQ(page_->InsertDocuments({Utf8ToWide(DropFolder().string())}, 0), 5u);
  CListControlWithTip& list = page_->listControl();
  const auto columns_width = [&] { return list.GetColumnWidth(0) + list.GetColumnWidth(1) + list.GetColumnWidth(2); };
  // The list takes its new size when the toolkit lays the window out again.
  const auto resize = [&](int width, int height) {
    const wxSize before = list.GetSize();
    frame_->SetSize(width, height);
    EXPECT_TRUE(SettleUntil([&] { return list.GetSize() != before; })) << "the list kept its size";
    Settle();
  };
  Settle();
  EXPECT_EQ(columns_width(), list.RowsWidth());
  EXPECT_EQ(list.GetColumnWidth(0), DefaultColumnWidth(*page_));

  resize(1100, 560);
  EXPECT_EQ(columns_width(), list.RowsWidth());
  Screenshot("documents-wider");

  resize(620, 460);
  EXPECT_EQ(columns_width(), list.RowsWidth());
  Screenshot("documents-narrower");

  resize(380, 420);
  EXPECT_EQ(list.GetColumnWidth(2), DefaultColumnWidth(*page_))
      << "the Folder column keeps its own width where the list has no room";
  Screenshot("documents-narrowest");

  // The stretched width is not what the next start begins with.
  frame_->Destroy();
  Settle();
  frame_ = new wxFrame(nullptr, wxID_ANY, "Documents page", wxPoint(0, 0), wxSize(760, 520));
  page_ = new CListPage(frame_, {registry_, messages_, launcher_, servers_});
  EXPECT_EQ(page_->listControl().GetColumnWidth(2), DefaultColumnWidth(*page_));
}

// In a large font the columns start as much wider as the font is, so that a long name
// is not cut short where the small font showed it whole; a width the user left a column
// at stays that width, whatever the font.
TEST_F(ListPageWindow, ColumnsStartAsWideAsTheFontAsksAndAWidthTheUserChoseStays) {
  const int small_font_width = page_->listControl().GetColumnWidth(0);
  EXPECT_EQ(small_font_width, DefaultColumnWidth(*page_));
  const auto start_in_large_font = [&] {
    frame_->Destroy();
    Settle();
    frame_ = new wxFrame(nullptr, wxID_ANY, "Documents page", wxPoint(0, 0), wxSize(1100, 640));
    wxFont large = frame_->GetFont();
    large.SetPointSize(large.GetPointSize() * 2);
    frame_->SetFont(large);
    page_ = new CListPage(frame_, {registry_, messages_, launcher_, servers_});
    frame_->Show();
    Settle();
  };
  start_in_large_font();
  CListControlWithTip* list = &page_->listControl();
  const int large_font_width = DefaultColumnWidth(*page_);
  EXPECT_GE(large_font_width, small_font_width * 3 / 2);
  EXPECT_EQ(list->GetColumnWidth(0), large_font_width);
  EXPECT_EQ(list->GetColumnWidth(1), large_font_width);
  const fs::path folder = scratch_.path() / "long";
  fs::create_directories(folder);
  WritePdf(folder / "Exhibit 12.pdf", 1);
  ASSERT_EQ(page_->InsertDocuments({Utf8ToWide((folder / "Exhibit 12.pdf").string())}, 0), 1u);
  Settle();
  EXPECT_GE(list->GetColumnWidth(0), list->GetTextExtent("Exhibit 12.pdf").x) << "the name is cut short";
  Screenshot("documents-large-font");

  list->SetColumnWidth(0, 70);
  start_in_large_font();
  EXPECT_EQ(page_->listControl().GetColumnWidth(0), 70);
  EXPECT_EQ(page_->listControl().GetColumnWidth(1), large_font_width);
}

TEST_F(ListPageWindow, EachColumnSortsAscendingThenDescending) {
  ASSERT_EQ(page_->InsertDocuments({Utf8ToWide(DropFolder().string())}, 0), 5u);
  const auto lowered = [](std::vector<std::wstring> texts) {
    for (std::wstring& text : texts) text = AsciiLowered(text);
    return texts;
  };
  const auto numbers = [](const std::vector<std::wstring>& texts) {
    std::vector<long> values;
    for (const std::wstring& text : texts) values.push_back(std::stol(text));
    return values;
  };
  for (const int column : {0, 1, 2}) {
    ClickColumn(column);
    if (column == 1) {
      const std::vector<long> up = numbers(Column(1));
      EXPECT_TRUE(std::is_sorted(up.begin(), up.end()));
    } else {
      const std::vector<std::wstring> up = lowered(Column(column));
      EXPECT_TRUE(std::is_sorted(up.begin(), up.end())) << "column " << column;
    }
    if (column == 0) Screenshot("documents-sorted-by-name");
    ClickColumn(column);
    if (column == 1) {
      const std::vector<long> down = numbers(Column(1));
      EXPECT_TRUE(std::is_sorted(down.rbegin(), down.rend()));
      EXPECT_EQ(down.front(), 11);
      Screenshot("documents-sorted-by-pages-descending");
    } else {
      const std::vector<std::wstring> down = lowered(Column(column));
      EXPECT_TRUE(std::is_sorted(down.rbegin(), down.rend())) << "column " << column;
    }
  }
  EXPECT_EQ(page_->rows().RowCount(), 5u) << "sorting loses no row";
}

TEST_F(ListPageWindow, ARenameReportedByARunThreadUpdatesTheRowFoundByItsOldPath) {
  const fs::path folder = DropFolder();
  ASSERT_EQ(page_->InsertDocuments({Utf8ToWide(folder.string())}, 0), 5u);
  ClickColumn(1);  // the rows move while the "run" goes on
  const std::wstring old_path = Utf8ToWide((folder / "overlay.PDF").string());
  const std::wstring new_path = Utf8ToWide((folder / "BATES-0001.pdf").string());
  std::thread run([&] { page_->PostRenamed({0, old_path, new_path}); });
  run.join();
  Settle();
  const std::vector<std::wstring> names = Column(0);
  const auto renamed = std::find(names.begin(), names.end(), L"BATES-0001.pdf");
  ASSERT_NE(renamed, names.end());
  EXPECT_EQ(Column(1)[static_cast<std::size_t>(renamed - names.begin())], L"4") << "the count stays";
  EXPECT_EQ(std::count(names.begin(), names.end(), L"overlay.PDF"), 0);
}

TEST_F(ListPageWindow, ListStateRoundTripsThroughTheCheckAndColumnWidthsAreKept) {
  ASSERT_EQ(page_->InsertDocuments({Utf8ToWide(DropFolder().string())}, 0), 5u);
  nlohmann::json section;
  page_->SaveState(section);
  ASSERT_EQ(section.size(), 5u);
  page_->ClearRows();
  EXPECT_EQ(page_->listControl().GetItemCount(), 0);
  page_->LoadState(section);
  EXPECT_EQ(page_->listControl().GetItemCount(), 5);
  EXPECT_EQ(page_->listControl().GetSelectedItemCount(), 0) << "a loaded list selects nothing";

  page_->listControl().SetColumnWidth(2, 333);
  frame_->Destroy();
  Settle();
  frame_ = new wxFrame(nullptr, wxID_ANY, "Documents page", wxPoint(0, 0), wxSize(760, 520));
  page_ = new CListPage(frame_, {registry_, messages_, launcher_, servers_});
  EXPECT_EQ(page_->listControl().GetColumnWidth(2), 333);
  EXPECT_EQ(page_->listControl().GetColumnWidth(0), DefaultColumnWidth(*page_));
}

TEST_F(ListPageWindow, KeysMoveOpenAndRemoveRowsAndEscChangesNothing) {
  ASSERT_EQ(page_->InsertDocuments({Utf8ToWide(DropFolder().string())}, 0), 5u);
  ClickColumn(0);
  const std::vector<std::wstring> sorted = Column(0);
  CListControlWithTip& list = page_->listControl();
  list.SetItemState(-1, 0, wxLIST_STATE_SELECTED);
  for (const long row : {0, 1, 3}) list.SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  // Keys go to the window that has the X server's focus; with no window manager the
  // test gives it.
  ASSERT_EQ(std::system("xdotool search --name '^Documents page$' windowfocus --sync"), 0);
  list.SetFocus();
  Settle();
  wxUIActionSimulator user;

  user.Char(WXK_UP, wxMOD_CONTROL);
  std::vector<std::wstring> moved = sorted;
  std::swap(moved[2], moved[3]);
  EXPECT_TRUE(SettleUntil([&] { return Column(0) == moved; })) << "rows 0 and 1 stay, row 3 moves up to 2";

  user.Char(WXK_ESCAPE);
  Settle();
  EXPECT_EQ(Column(0), moved);
  EXPECT_TRUE(frame_->IsShown());

  user.Char(WXK_RETURN);
  EXPECT_TRUE(SettleUntil([&] { return fs::exists(scratch_.path() / "opened.txt"); }));
  Settle();
  const std::string opened = test_support::read_file(scratch_.path() / "opened.txt");
  const std::string first = WideToUtf8(Column(2)[0] + L"/" + Column(0)[0]);
  EXPECT_EQ(opened, "open " + first + "\n") << "only the first of the selected rows opens";

  user.Char(WXK_DELETE);
  EXPECT_TRUE(SettleUntil([&] { return Column(0) == std::vector<std::wstring>{moved[3], moved[4]}; }));
}

TEST_F(ListPageWindow, AClickOnMoveDownMovesOnceAndHoldingItRepeats) {
  ASSERT_EQ(page_->InsertDocuments({Utf8ToWide(DropFolder().string())}, 0), 5u);
  CListControlWithTip& list = page_->listControl();
  const std::wstring first = Column(0)[0];
  list.SetItemState(-1, 0, wxLIST_STATE_SELECTED);
  list.SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  const auto row_of_first = [&] {
    const std::vector<std::wstring> names = Column(0);
    return std::find(names.begin(), names.end(), first) - names.begin();
  };
  wxWindow* const button = page_->FindWindow(CListPage::kMoveDownId);
  ASSERT_NE(button, nullptr);
  // What the button has been given of the simulated input: it comes through the X
  // server when a loaded machine gets to it.
  struct Seen {
    bool press = false;
    bool release = false;
  };
  const auto seen = std::make_shared<Seen>();
  button->Bind(wxEVT_LEFT_DOWN, [seen](wxMouseEvent& event) {
    seen->press = true;
    event.Skip();
  });
  button->Bind(wxEVT_LEFT_UP, [seen](wxMouseEvent& event) {
    seen->release = true;
    event.Skip();
  });
  wxUIActionSimulator user;
  user.MouseMove(button->GetScreenRect().GetPosition() + wxPoint(10, 10));
  Settle();

  user.MouseClick();
  ASSERT_TRUE(SettleUntil([&] { return seen->release; }));
  Settle();
  EXPECT_EQ(row_of_first(), 1) << "the release gives no second command";

  *seen = {};
  user.MouseDown();
  ASSERT_TRUE(SettleUntil([&] { return seen->press; }));
  // Held until the press and at least one repeat have moved the row: a loaded machine
  // fires the repeat timer late, so a fixed hold could end before it.
  EXPECT_TRUE(SettleUntil([&] { return row_of_first() >= 3; })) << "the press and at least one repeat";
  user.MouseUp();
  ASSERT_TRUE(SettleUntil([&] { return seen->release; }));
  Settle();
  const auto released_at = row_of_first();
  Settle();
  EXPECT_EQ(row_of_first(), released_at) << "nothing repeats after the release";
}

TEST_F(ListPageWindow, AFileListThatAnotherProgramPutOnTheClipboardIsPastedWithItsPageCounts) {
  const fs::path folder = DropFolder();
  ASSERT_EQ(page_->InsertDocuments({Utf8ToWide((folder / "a minimal.pdf").string())}, 0), 1u);
  testing::OfferWithXclip("text/uri-list", FormatUriList({Utf8ToWide((folder / "Eleven pages.pdf").string()),
                                                          Utf8ToWide((folder / "inner").string())}));
  EXPECT_TRUE(page_->clipboard().CanPaste());
  page_->listControl().SetItemState(0, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  page_->clipboard().Paste();
  Settle();
  // No selection mark: appended, the folder searched, the new rows selected.
  const std::vector<std::wstring> names = Column(0);
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names[0], L"a minimal.pdf");
  EXPECT_EQ(names[1], L"Eleven pages.pdf");
  const std::vector<std::wstring> pages = Column(1);
  const std::vector<std::wstring> folders = Column(2);
  for (std::size_t row = 0; row < names.size(); ++row) {
    const fs::path path = fs::path(WideToUtf8(folders[row])) / WideToUtf8(names[row]);
    EXPECT_EQ(pages[row], std::to_wstring(QpdfPageCount(path))) << path;
    EXPECT_EQ(page_->listControl().GetItemState(static_cast<long>(row), wxLIST_STATE_SELECTED) != 0, row > 0)
        << "only the pasted rows are selected";
  }
  EXPECT_EQ(pages[1], L"11");
  Screenshot("documents-pasted");

  // Copied, then pasted before the clicked first row: the rows move and keep their counts.
  page_->clipboard().Copy();
  page_->listControl().SetItemState(-1, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  page_->listControl().SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                    wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  page_->clipboard().Paste();
  Settle();
  EXPECT_EQ(Column(0), (std::vector<std::wstring>{names[1], names[2], names[3], names[0]}));
  EXPECT_EQ(Column(1), (std::vector<std::wstring>{pages[1], pages[2], pages[3], pages[0]}));
  EXPECT_TRUE(messages_.shown.empty());
}

// A real drag with the pointer: rows 0 and 1 of six dropped onto row 4.
TEST_F(ListPageWindow, RowsDraggedOntoRowFourOfSixMoveThereKeepingTheirCountsAndStaySelected) {
  const fs::path folder = DropFolder();
  fs::copy_file(folder / "a minimal.pdf", folder / "sixth.pdf");
  std::vector<std::wstring> paths;
  for (const char* name : {"Eleven pages.pdf", "overlay.PDF", "inner/double.pdf", "inner/boxes.pdf", "a minimal.pdf",
                           "sixth.pdf"})
    paths.push_back(Utf8ToWide((folder / name).string()));
  ASSERT_EQ(page_->InsertDocuments(paths, 0, false, false), 6u);
  Settle();
  const std::vector<std::wstring> names = Column(0);
  const std::vector<std::wstring> pages = Column(1);
  CListControlWithTip& list = page_->listControl();
  for (const long row : {0L, 1L}) list.SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  const auto centre = [&list](long row) {
    wxRect rect;
    list.GetItemRect(row, rect);
    return list.ClientToScreen(wxPoint(rect.x + 30, rect.y + rect.height / 2));
  };
  DragWithPointer(centre(0), centre(4), 0.5);
  EXPECT_EQ(Column(0), (std::vector<std::wstring>{names[2], names[3], names[0], names[1], names[4], names[5]}));
  EXPECT_EQ(Column(1), (std::vector<std::wstring>{pages[2], pages[3], pages[0], pages[1], pages[4], pages[5]}));
  std::vector<long> selected;
  for (long row = -1; (row = list.GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) != -1;)
    selected.push_back(row);
  EXPECT_EQ(selected, (std::vector<long>{2, 3}));
  EXPECT_TRUE(messages_.shown.empty());
  Screenshot("documents-dragged");
}

TEST_F(ListPageWindow, ADragHeldBelowTheListScrollsItAndLettingGoThereAddsNothing) {
  const fs::path folder = scratch_.path() / "many";
  fs::create_directories(folder);
  std::vector<std::wstring> paths;
  for (int number = 0; number < 40; ++number) {
    const fs::path path = folder / ("document " + std::to_string(number) + ".pdf");
    WritePdf(path, 1);
    paths.push_back(Utf8ToWide(path.string()));
  }
  ASSERT_EQ(page_->InsertDocuments(paths, 0, false, false), 40u);
  Settle();
  CListControlWithTip& list = page_->listControl();
  ASSERT_EQ(list.GetTopItem(), 0);
  const std::vector<std::wstring> names = Column(0);
  wxRect first;
  list.GetItemRect(0, first);
  const wxPoint from = list.ClientToScreen(wxPoint(first.x + 30, first.y + first.height / 2));
  const wxPoint below = list.ClientToScreen(wxPoint(first.x + 30, list.GetClientSize().y + 30));
  DragWithPointer(from, below, 1.0);
  EXPECT_GT(list.GetTopItem(), 0) << "held below the list, the cursor scrolls it";
  EXPECT_EQ(Column(0), names) << "a drop below the list adds and moves nothing";
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(ListPageWindow, TextOnTheClipboardIsNoFileListAndAddsNothing) {
  testing::OfferWithXclip("UTF8_STRING", "file:///etc/passwd");
  EXPECT_FALSE(page_->clipboard().CanPaste());
  page_->clipboard().Paste();
  EXPECT_EQ(page_->listControl().GetItemCount(), 0);
}

TEST_F(ListPageWindow, InsertAndTheKeyIOpenTheDocumentsFolder) {
  const fs::path home = scratch_.path() / "home";
  const deskmill::testing::ScopedEnv home_variable("HOME", home.string());
  const deskmill::testing::ScopedEnv config_variable("XDG_CONFIG_HOME", (scratch_.path() / "config").string());
  fs::create_directories(scratch_.path() / "config");
  std::ofstream(scratch_.path() / "config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Exhibits\"\n";

  wxCommandEvent click(wxEVT_BUTTON, CListPage::kInsertId);
  click.SetEventObject(page_->FindWindow(CListPage::kInsertId));
  page_->FindWindow(CListPage::kInsertId)->GetEventHandler()->ProcessEvent(click);
  wxKeyEvent key(wxEVT_CHAR_HOOK);
  key.m_keyCode = 'I';
  key.SetEventObject(&page_->listControl());
  page_->GetEventHandler()->ProcessEvent(key);

  const std::string opened = "open " + (home / "Exhibits").string() + "\n";
  EXPECT_EQ(test_support::read_file(scratch_.path() / "opened.txt"), opened + opened);
  EXPECT_TRUE(fs::is_directory(home / "Exhibits"));
}

// Run with fakemill as the server, which answers "fake:pages:N" with N pages.
TEST_F(ListPageWindow, TenThousandRowsScrollAndSort) {
  constexpr int kRows = 10000;
  std::vector<std::wstring> inputs;
  // Each row a path of its own: the same path twice would be one document listed twice.
  for (int i = 0; i < kRows; ++i)
    inputs.push_back(L"fake:pages:" + std::to_wstring(1 + (i * 7919) % 500) + L":row" + std::to_wstring(i));
  ASSERT_EQ(page_->InsertDocuments(inputs, 0, false, false), static_cast<std::size_t>(kRows));
  CListControlWithTip& list = page_->listControl();
  ASSERT_EQ(list.GetItemCount(), kRows);
  ClickColumn(1);
  EXPECT_EQ(list.GetItemText(0, 1), "1");
  EXPECT_EQ(list.GetItemText(kRows - 1, 1), "500");
  ClickColumn(1);
  EXPECT_EQ(list.GetItemText(0, 1), "500");
  list.EnsureVisible(kRows - 1);
  Screenshot("documents-ten-thousand-rows-end");
  EXPECT_EQ(list.GetItemText(kRows - 1, 1), "1");
}

// A worker that asks one question, as a check does after a failed document.
class AskingWorker : public CProgressThread {
 public:
  void Run(ProgressSink& sink) override {
    ProgressReporter reporter(sink, true);
    reporter.SetRange(0, 2);
    reporter.Step();
    answer = reporter.Ask(StringId::NotValidDocument, {std::wstring_view(L"/drop/notes.txt")});
  }
  std::optional<bool> answer;
};

// Calls its action every 20 ms until the action returns true.
class PollingTimer : public wxTimer {
 public:
  explicit PollingTimer(std::function<bool()> action) : action_(std::move(action)) { Start(20); }
  // Stopped while the action runs, which may let the toolkit deliver events meanwhile.
  void Notify() override {
    Stop();
    if (!action_()) Start(20);
  }

 private:
  std::function<bool()> action_;
};

TEST_F(ListPageWindow, ProgressDialogContinueLetsTheWorkerGoOnAndClosesAtTheEnd) {
  AskingWorker worker;
  CProgressDlg dialog(frame_, worker);
  const PollingTimer user([&dialog] {
    if (!dialog.IsWaitingForContinue()) return false;
    Screenshot("progress-question");
    dialog.PressContinue();
    return true;
  });
  dialog.ShowModal();
  EXPECT_EQ(worker.answer, true);
}

TEST_F(ListPageWindow, ProgressDialogCancelShowsCanceledAndWaitsForClose) {
  AskingWorker worker;
  CProgressDlg dialog(frame_, worker);
  wxString status;
  wxString button;
  bool canceled = false;
  const PollingTimer user([&] {
    if (!canceled) {
      if (dialog.IsWaitingForContinue()) {
        dialog.PressCancel();
        canceled = true;
      }
      return false;
    }
    const auto* const cancel = dynamic_cast<wxButton*>(dialog.FindWindow(wxID_CANCEL));
    if (cancel == nullptr || cancel->GetLabel() != "&Close") return false;
    status = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(1008))->GetValue();
    button = cancel->GetLabel();
    Screenshot("progress-canceled");
    dialog.PressCancel();
    return true;
  });
  dialog.ShowModal();
  EXPECT_EQ(worker.answer, false);
  EXPECT_EQ(status, "Canceled");
  EXPECT_EQ(button, "&Close");
}

// A worker that fails where nothing of its own catches the failure.
class FailingWorker : public CProgressThread {
 public:
  void Run(ProgressSink& sink) override {
    ProgressReporter reporter(sink, true);
    reporter.SetRange(0, 2);
    reporter.Step();
    throw WhatException("The temporary folder /gone cannot be written.");
  }
};

TEST_F(ListPageWindow, AWorkersFailureStaysInTheProgressDialogUntilClosed) {
  FailingWorker worker;
  CProgressDlg dialog(frame_, worker);
  wxString status;
  const PollingTimer user([&] {
    const auto* const close = dynamic_cast<wxButton*>(dialog.FindWindow(wxID_CANCEL));
    if (close == nullptr || close->GetLabel() != "&Close") return false;
    status = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(1008))->GetValue();
    Screenshot("progress-worker-failure");
    dialog.PressCancel();
    return true;
  });
  EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
  EXPECT_EQ(status, "The temporary folder /gone cannot be written.");
}

}  // namespace
}  // namespace deskmill::gui

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const test_support::ScratchFolder home;
  deskmill::gui::UsePrivateFolders(home.path());
  // The real server unless the test is told to run another (fakemill, for many rows).
  ::setenv("PAGEMILL_EXE", PAGEMILL_PROGRAM, 0);
  wxApp::SetInstance(new wxApp());
  if (!wxEntryStart(argc, argv)) return 2;
  // The toolkit's own checks are printed, never shown as a dialog that nobody answers: a
  // selection answer that reaches the clipboard late, after a drag, must not hang the run.
  wxSetAssertHandler([](const wxString& file, int line, const wxString& function, const wxString& condition,
                        const wxString& message) {
    std::fprintf(stderr, "%s(%d): check \"%s\" failed in %s(): %s\n", file.utf8_str().data(), line,
                 condition.utf8_str().data(), function.utf8_str().data(), message.utf8_str().data());
  });
  const int result = RUN_ALL_TESTS();
  wxEntryCleanup();
  return result;
}
