// The Documents page's clipboard over a stand-in page: a plain list control showing a
// DocumentList, whose check gives every new document 7 pages. File lists are put on the
// clipboard by xclip, as another program puts them there.
#include "deskmill/src/gui/documents/document_clipboard.h"

#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/frame.h>

#include <string>

#include "deskmill/src/core/documents/document_insert.h"
#include "deskmill/src/core/documents/document_transfer.h"
#include "deskmill/src/gui/documents/file_list_data.h"
#include "deskmill/tests/gui/clipboard_offer.h"

namespace deskmill::gui {
namespace {

using testing::OfferWithXclip;

// Plays the page that DocumentClipboard works on: the rows live in rows_, the list control only
// shows them, and Show rebuilds it from rows_ after each change. As its own DocumentCheck it
// counts every new document as 7 pages and records what it was asked.
class StandInPage : public DocumentTransferSite, private DocumentCheck {
 public:
  StandInPage() : frame_(new wxFrame(nullptr, wxID_ANY, "Documents")) {
    list_ = new wxListCtrl(frame_, wxID_ANY, wxDefaultPosition, wxSize(400, 300), wxLC_REPORT);
    list_->AppendColumn("Document");
    list_->AppendColumn("Pages");
    frame_->Show();
  }
  // The list control is a child of the frame, so it goes with it.
  ~StandInPage() override { frame_->Destroy(); }

  wxWindow& PageWindow() override { return *frame_; }
  wxListCtrl& DocumentListControl() override { return *list_; }
  std::vector<std::wstring> SelectedPaths() override {
    // The selection lives in the control; it is copied into rows_ first so that rows_ answers with
    // what the user sees.
    TakeSelection();
    return deskmill::SelectedPaths(rows_);
  }
  // Empty until ClickRow or a paste that placed at least one row sets it.
  std::optional<std::size_t> SelectionMark() override { return mark_; }
  void RemoveSelectedRows() override {
    TakeSelection();
    rows_.RemoveSelected();
    Show();
  }
  void BringInDocuments(const FileListPaths& list, std::size_t position) override {
    // The page passes itself as the check, so newly added paths go through Check and get 7 pages.
    const InsertedRows placed = InsertDocuments(rows_, *this, list.paths, position, true, true);
    Show();
    // The mark moves to the first pasted row, so the next paste lands there.
    if (placed.count > 0) mark_ = placed.first;
    // One message per paste, however many entries were refused.
    if (!list.refused.empty()) told.push_back(RefusedEntriesMessage(list.refused));
  }
  void SetDropHighlight(std::optional<std::size_t>) override {}

  void Add(const std::wstring& path, std::uint32_t pages) {
    rows_.InsertRow(kAppendPosition, {path, pages});
    Show();
  }
  // Adds to the selection without clearing it; ClickRow clears first, as a plain click does.
  void Select(std::size_t row) { list_->SetItemState(static_cast<long>(row), wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED); }
  void ClickRow(std::size_t row) {
    for (long item = 0; item < list_->GetItemCount(); ++item) list_->SetItemState(item, 0, wxLIST_STATE_SELECTED);
    Select(row);
    mark_ = row;
  }
  // "path pages" of every row, as the list shows them.
  std::vector<std::string> Shown() const {
    std::vector<std::string> shown;
    for (long item = 0; item < list_->GetItemCount(); ++item)
      shown.push_back(list_->GetItemText(item, 0).utf8_string() + " " + list_->GetItemText(item, 1).utf8_string());
    return shown;
  }

  // One entry per call of Check, holding the paths it was given; empty while only rows of the list
  // were moved.
  std::vector<std::vector<std::wstring>> checked;
  // What the user was told about entries left out, one text per paste.
  std::vector<std::wstring> told;

 private:
  // Never refuses: every path comes back with 7 pages, and the second argument is not used.
  std::optional<std::vector<CheckedDocument>> Check(const std::vector<std::wstring>& unlisted, bool) override {
    checked.push_back(unlisted);
    std::vector<CheckedDocument> documents;
    for (const std::wstring& path : unlisted) documents.push_back({path, 7});
    return documents;
  }
  void TakeSelection() {
    for (std::size_t row = 0; row < rows_.RowCount(); ++row)
      rows_.SetSelected(row, list_->GetItemState(static_cast<long>(row), wxLIST_STATE_SELECTED) != 0);
  }
  void Show() {
    // DeleteAllItems drops the control's selection, so the loop puts back what rows_ holds as
    // selected.
    list_->DeleteAllItems();
    for (std::size_t row = 0; row < rows_.RowCount(); ++row) {
      const long item = list_->InsertItem(static_cast<long>(row), wxString(rows_.RowPath(row)));
      list_->SetItem(item, 1, wxString::Format("%u", rows_.Row(row).page_count));
      if (rows_.IsSelected(row)) Select(row);
    }
  }

  wxFrame* const frame_;
  wxListCtrl* list_;
  DocumentList rows_;
  std::optional<std::size_t> mark_;
};

// page_ is declared before clipboard_, so the page exists when the clipboard is built from it and
// outlives it at the end.
class DocumentClipboardTest : public ::testing::Test {
 protected:
  StandInPage page_;
  DocumentClipboard clipboard_{page_};
};

TEST_F(DocumentClipboardTest, AFileListOfAnotherProgramIsPastedAtTheSelectionMarkAndCounted) {
  page_.Add(L"/srv/r0.pdf", 1);
  page_.Add(L"/srv/r1.pdf", 2);
  OfferWithXclip("text/uri-list",
                 "# from the file manager\r\nfile:///srv/new%20one.pdf\r\nfile://elsewhere/srv/x.pdf\r\n"
                 "file:///srv/%2E%2E/etc/passwd\r\nhttps://example.com/y.pdf\r\nfile:///srv/r1.pdf\r\n");
  ASSERT_TRUE(clipboard_.CanPaste());
  // Row 1 is the mark, so the pasted documents go in before r1.
  page_.ClickRow(1);
  clipboard_.Paste();
  ASSERT_EQ(page_.checked.size(), 1u);
  // r1 is already listed, yet it still reaches the check, and the rows expected below show it
  // once, with the check's 7 pages.
  EXPECT_EQ(page_.checked[0], (std::vector<std::wstring>{L"/srv/new one.pdf", L"/srv/r1.pdf"}))
      << "another machine's file, a \"..\" step and a web address are left out";
  EXPECT_EQ(page_.told.size(), 1u) << "and the user is told so";
  EXPECT_EQ(page_.Shown(), (std::vector<std::string>{"/srv/r0.pdf 1", "/srv/new one.pdf 7", "/srv/r1.pdf 7"}));
}

TEST_F(DocumentClipboardTest, AFileWhoseNameIsNotTextPastedAloneIsNamedToTheUser) {
  // The escaped byte is not valid UTF-8, so the decoded name carries a replacement character.
  OfferWithXclip("text/uri-list", "file:///srv/caf%E9.pdf\r\n");
  ASSERT_TRUE(clipboard_.CanPaste());
  clipboard_.Paste();
  EXPECT_TRUE(page_.Shown().empty());
  ASSERT_EQ(page_.told.size(), 1u);
  EXPECT_EQ(page_.told[0], L"The name of /srv/caf\uFFFD.pdf is not UTF-8 text, so the file cannot be opened by that "
                           L"name. Rename it and add it again.");
}

TEST_F(DocumentClipboardTest, AGnomeFileManagersCopyIsPastedToo) {
  // This format starts with the action line "copy" and separates its entries by bare newlines, not
  // CRLF.
  OfferWithXclip("x-special/gnome-copied-files", "copy\nfile:///srv/a.pdf\nfile:///srv/b.pdf");
  clipboard_.Paste();
  EXPECT_EQ(page_.Shown(), (std::vector<std::string>{"/srv/a.pdf 7", "/srv/b.pdf 7"}));
}

TEST_F(DocumentClipboardTest, TextOnTheClipboardAddsNothing) {
  // Plain text, even text that reads like a path, is no file list.
  OfferWithXclip("UTF8_STRING", "/srv/a.pdf");
  EXPECT_FALSE(clipboard_.CanPaste());
  clipboard_.Paste();
  EXPECT_TRUE(page_.Shown().empty());
  EXPECT_TRUE(page_.checked.empty());
}

TEST_F(DocumentClipboardTest, CopyThenPasteMovesRowsAndCutThenPasteCountsThemAgain) {
  for (int row = 0; row < 4; ++row) page_.Add(L"/srv/r" + std::to_wstring(row) + L".pdf", row + 1);
  page_.Select(0);
  page_.Select(1);
  clipboard_.Copy();
  {
    const wxClipboardLocker open;
    FileListData offered;
    // The double negation turns the locker into a bool for the combined check.
    ASSERT_TRUE(!!open && wxTheClipboard->GetData(offered));
    EXPECT_EQ(offered.Paths(), (std::vector<std::wstring>{L"/srv/r0.pdf", L"/srv/r1.pdf"}));
  }
  page_.ClickRow(3);
  // The mark is r3, so the copied r0 and r1 move to just before it and leave r2 first; rows coming
  // from the list keep their counts.
  clipboard_.Paste();
  EXPECT_EQ(page_.Shown(), (std::vector<std::string>{"/srv/r2.pdf 3", "/srv/r0.pdf 1", "/srv/r1.pdf 2", "/srv/r3.pdf 4"}));
  EXPECT_TRUE(page_.checked.empty()) << "rows of the list move without a check";

  page_.ClickRow(0);
  // The cut takes r2 out, leaving r0, r1, r3.
  clipboard_.Cut();
  EXPECT_EQ(page_.Shown().size(), 3u);
  page_.ClickRow(2);
  // Pasted before r3 at row 2, r2 returns as a new document: checked again, now 7 pages instead of
  // 3.
  clipboard_.Paste();
  EXPECT_EQ(page_.checked.size(), 1u);
  EXPECT_EQ(page_.Shown(), (std::vector<std::string>{"/srv/r0.pdf 1", "/srv/r1.pdf 2", "/srv/r2.pdf 7", "/srv/r3.pdf 4"}));
}

}  // namespace
}  // namespace deskmill::gui
