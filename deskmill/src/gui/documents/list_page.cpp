/*
 * Builds and drives the Documents wizard page: a virtual list control that reads its cells from
 * the page's DocumentList, four side buttons, Back and Next, and the keys that act on rows. Each
 * row command first copies the control's selection and focus into the rows with TakeSelection,
 * changes the rows, then pushes them back with ShowRows, which also schedules a refit of the
 * Folder column. Documents brought in pass through Check, which starts the server pool and runs a
 * checker thread under a modal progress dialog while checking_ is set. Column widths come from the
 * registry when the page is made and go back when it is destroyed.
 */
#include "deskmill/src/gui/documents/list_page.h"

#include <wx/accel.h>
#include <wx/artprov.h>
#include <wx/stattext.h>

#include <array>

#include "deskmill/src/core/documents/checker_thread.h"
#include "deskmill/src/core/app/command_ids.h"
#include "deskmill/src/core/pages/dialog_layout.h"
#include "deskmill/src/core/documents/document_columns.h"
#include "deskmill/src/core/documents/document_transfer.h"
#include "deskmill/src/core/documents/documents_folder.h"
#include "deskmill/src/core/pool/pool_leases.h"
#include "deskmill/src/core/pool/server_pool_source.h"
#include "deskmill/src/core/pool/server_pool_start.h"
#include "deskmill/src/core/app/string_table.h"
#include "deskmill/src/core/app/text.h"
#include "deskmill/src/gui/common/page_layout.h"
#include "deskmill/src/gui/progress/progress_dlg.h"
#include "deskmill/src/gui/pages/repeat_button.h"
#include "deskmill/src/gui/pages/wizard_buttons.h"
#include "support/src/log.h"

namespace deskmill::gui {
namespace {

// The page's design in dialog units.
constexpr int kPageWidth = 299;
constexpr int kPageHeight = 211;
const wxSize kSideButtonSize(29, 28);

// The list stretches with all four edges; the side buttons keep to the right edge and the top;
// Back and Next use the wizard's shared anchors.
constexpr std::array<ResizeRule, 7> kListResizeRules{{
    {CListPage::kListId, kAnchorLeft | kAnchorRight | kAnchorTop | kAnchorBottom},
    {CListPage::kInsertId, kAnchorRight | kAnchorTop},
    {CListPage::kMoveUpId, kAnchorRight | kAnchorTop},
    {CListPage::kMoveDownId, kAnchorRight | kAnchorTop},
    {CListPage::kRemoveId, kAnchorRight | kAnchorTop},
    {kNextButtonId, kWizardButtonAnchors},
    {kBackButtonId, kWizardButtonAnchors},
}};

// One header per column, indexed by column number in the order the columns are inserted.
constexpr std::array<StringId, kDocumentColumnCount> kColumnHeaders{StringId::DocumentColumn, StringId::PagesColumn,
                                                                    StringId::FolderColumn};

wxString Text(StringId id) { return wxString(std::wstring(LoadString(id))); }

}  // namespace

// folder_column_ reads default_column_width_, which is declared before it in the class and so is
// already set here.
CListPage::CListPage(wxWindow* parent, const Services& services)
    : wxPanel(parent, wxID_ANY),
      services_(services),
      default_column_width_(ConvertDialogToPixels(wxSize(kDefaultColumnDialogUnits, 0)).x),
      folder_column_(
          StoredColumnWidth(services.registry, static_cast<int>(DocumentColumn::kFolder), default_column_width_)) {
  CreateControls();
  clipboard_ = std::make_unique<DocumentClipboard>(*this);

  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    // Keys OnKey handles are consumed; any other goes on to the focused control.
    if (!OnKey(event)) event.Skip();
  });
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnInsertDocuments(); }, kInsertId);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnMoveUp(); }, kMoveUpId);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnMoveDown(); }, kMoveDownId);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemoveDocuments(); }, kRemoveId);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ForwardCommand(CommandId(Command::kNextPage)); }, kNextButtonId);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ForwardCommand(CommandId(Command::kPreviousPage)); }, kBackButtonId);
  list_control_->Bind(wxEVT_LIST_COL_CLICK, &CListPage::OnColumnClick, this);
  // The list has its new size, or a column its new width, only once these are over.
  list_control_->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    CallAfter([this] { FitFolderColumn(); });
  });
  list_control_->Bind(wxEVT_LIST_COL_END_DRAG, [this](wxListEvent& event) {
    event.Skip();
    CallAfter([this] { FitFolderColumn(); });
  });
  list_control_->Bind(wxEVT_LIST_BEGIN_DRAG, [this](wxListEvent&) { clipboard_->BeginDrag(); });
  // Enter on the list and a double click on a row.
  list_control_->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { OnOpenDocument(); });
}

CListPage::~CListPage() {
  // Only the Folder width passes through folder_column_ before storing, since FitFolderColumn
  // resizes that column; the others are stored as shown.
  constexpr int kFolder = static_cast<int>(DocumentColumn::kFolder);
  for (int column = 0; column < kDocumentColumnCount; ++column) {
    const int width = list_control_->GetColumnWidth(column);
    StoreColumnWidth(services_.registry, column, column == kFolder ? folder_column_.WidthToStore(width) : width,
                     default_column_width_);
  }
}

// Only the columns before Folder are summed, which covers both others because Folder is the last
// header.
void CListPage::FitFolderColumn() {
  constexpr int kFolder = static_cast<int>(DocumentColumn::kFolder);
  int others = 0;
  for (int column = 0; column < kFolder; ++column) others += list_control_->GetColumnWidth(column);
  const int present = list_control_->GetColumnWidth(kFolder);
  // SetColumnWidth is skipped when Fit keeps the present width, so repeated size or drag events
  // change nothing.
  const int fitted = folder_column_.Fit(present, others, list_control_->RowsWidth());
  if (fitted != present) list_control_->SetColumnWidth(kFolder, fitted);
}

void CListPage::CreateControls() {
  // The page takes its design size first, so positions converted by at below sit within it.
  SetSize(ConvertDialogToPixels(wxSize(kPageWidth, kPageHeight)));
  const auto at = [this](int x, int y) { return ConvertDialogToPixels(wxPoint(x, y)); };

  // As wide as its text: the design's width cuts it short in the toolkit's font.
  new wxStaticText(this, wxID_ANY, "&Document List", at(7, 7));
  // The callback narrows the control's long row and column to the list's types; a virtual control
  // asks only for rows below the count given to SetItemCount.
  list_control_ = new CListControlWithTip(
      this, kListId, at(7, 22), ConvertDialogToPixels(wxSize(240, 156)),
      [this](long row, long column) {
        return wxString(list_.CellText(static_cast<std::size_t>(row), static_cast<DocumentColumn>(column)));
      });
  list_control_->SetHintText(Text(StringId::DropHint));
  // Each column starts at its stored width, or the default when none was stored.
  for (int column = 0; column < kDocumentColumnCount; ++column)
    list_control_->InsertColumn(column, Text(kColumnHeaders[column]), wxLIST_FORMAT_LEFT,
                                StoredColumnWidth(services_.registry, column, default_column_width_));

  const wxSize side = ConvertDialogToPixels(kSideButtonSize);
  auto* const insert = new wxButton(this, kInsertId, wxEmptyString, at(263, 19), side);
  auto* const move_up = new CRepeatButton(this, kMoveUpId, at(263, 58), side);
  auto* const move_down = new CRepeatButton(this, kMoveDownId, at(263, 97), side);
  auto* const remove = new wxButton(this, kRemoveId, wxEmptyString, at(263, 136), side);
  const std::array<std::tuple<wxButton*, wxArtID, StringId>, 4> side_buttons{{
      {insert, wxART_PLUS, StringId::InsertTip},
      {move_up, wxART_GO_UP, StringId::MoveUpTip},
      {move_down, wxART_GO_DOWN, StringId::MoveDownTip},
      {remove, wxART_DELETE, StringId::RemoveTip},
  }};
  // The side buttons carry no label, so the icon and tooltip are all they show.
  for (const auto& [button, art, tip] : side_buttons) {
    button->SetBitmap(wxArtProvider::GetBitmapBundle(art, wxART_BUTTON));
    button->SetToolTip(Text(tip));
  }
  new wxButton(this, kBackButtonId, "<< &Back");
  new wxButton(this, kNextButtonId, "&Next >>");
  // Back and Next are created without positions; PlaceControls puts them in their wizard slots.
  PlaceControls(*this, wxSize(kPageWidth, kPageHeight),
                std::array{WizardButtonPlace(kBackButtonId, WizardSlot::kBack, kPageWidth, kPageHeight),
                           WizardButtonPlace(kNextButtonId, WizardSlot::kNext, kPageWidth, kPageHeight)});

  resizer_.Attach(*this, kListResizeRules);
  // The label's mnemonic finds no control of the toolkit's to go to: the list is drawn
  // by wx itself.
  const wxAcceleratorEntry list_key(wxACCEL_ALT, 'D', kListId);
  SetAcceleratorTable(wxAcceleratorTable(1, &list_key));
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { list_control_->SetFocus(); }, kListId);
  // The page opens with the keyboard on the list.
  list_control_->SetFocus();
}

// Returns true when the key was handled. Modifiers must match exactly, so Ctrl+Shift+Up or
// Shift+Delete falls through to the focused control.
bool CListPage::OnKey(const wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  const int modifiers = event.GetModifiers();
  if (modifiers == wxMOD_CONTROL && key == WXK_UP) {
    OnMoveUp();
  } else if (modifiers == wxMOD_CONTROL && key == WXK_DOWN) {
    OnMoveDown();
  } else if (modifiers == wxMOD_NONE && key == 'I') {
    OnInsertDocuments();
  } else if (modifiers == wxMOD_NONE && key == WXK_DELETE) {
    OnRemoveDocuments();
  } else if (modifiers == wxMOD_CONTROL && key == 'A') {
    SelectAllRows();
  } else if (modifiers == wxMOD_NONE && (key == WXK_RETURN || key == WXK_NUMPAD_ENTER)) {
    // Enter never presses a button of this page.
    OnOpenDocument();
  } else if (modifiers == wxMOD_NONE && key == WXK_ESCAPE) {
    // Esc neither closes nor changes anything here.
  } else {
    return false;
  }
  return true;
}

void CListPage::TakeSelection() {
  // Every row's mark is cleared first, so rows no longer selected in the control lose it; rows the
  // control reports at or past RowCount are ignored.
  for (std::size_t row = 0; row < list_.RowCount(); ++row) list_.SetSelected(row, false);
  for (long row = list_control_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
       row = list_control_->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    if (static_cast<std::size_t>(row) < list_.RowCount()) list_.SetSelected(static_cast<std::size_t>(row), true);
  const long focused = list_control_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
  // GetNextItem gives -1 when no row has focus, which becomes no focused row.
  list_.SetFocusedRow(focused < 0 ? std::nullopt : std::optional<std::size_t>(static_cast<std::size_t>(focused)));
}

void CListPage::ShowRows(std::optional<std::size_t> make_visible) {
  const auto count = static_cast<long>(list_.RowCount());
  list_control_->SetItemCount(count);
  // Item -1 clears selection and focus on every row at once; an empty list has nothing to clear.
  if (count > 0) list_control_->SetItemState(-1, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  for (std::size_t row = 0; row < list_.RowCount(); ++row)
    if (list_.IsSelected(row))
      list_control_->SetItemState(static_cast<long>(row), wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  if (const std::optional<std::size_t> focused = list_.FocusedRow())
    list_control_->SetItemState(static_cast<long>(*focused), wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
  // An index at or past RowCount is not scrolled to.
  if (make_visible && *make_visible < list_.RowCount()) list_control_->EnsureVisible(static_cast<long>(*make_visible));
  // The rows may have brought or taken away the vertical scroll bar.
  CallAfter([this] { FitFolderColumn(); });
  list_control_->Refresh();
}

bool CListPage::ListHasFocus() const {
  const wxWindow* const focus = FindFocus();
  // Focus may sit on the control itself or on one of its child windows, such as its item window.
  return focus != nullptr && (focus == list_control_ || focus->GetParent() == list_control_);
}

void CListPage::OnMoveUp() {
  TakeSelection();
  const std::optional<std::size_t> moved = list_.MoveUp();
  // An empty result means nothing could move; the bell sounds and the control is left unchanged.
  if (!moved) return wxBell();
  ShowRows(moved);
}

void CListPage::OnMoveDown() {
  TakeSelection();
  const std::optional<std::size_t> moved = list_.MoveDown();
  if (!moved) return wxBell();
  ShowRows(moved);
}

bool CListPage::RefusedDuringRun() {
  // With no callback set there is no run, so the command goes ahead.
  if (!run_working_ || !run_working_()) return false;
  services_.messages.Show(Text(StringId::RowsInUseByRun), wxOK | wxICON_INFORMATION);
  return true;
}

void CListPage::OnRemoveDocuments() {
  if (RefusedDuringRun()) return;
  TakeSelection();
  if (!list_.RemoveSelected()) return wxBell();
  ShowRows();
}

// Insert opens the documents folder through the launcher; it adds no rows itself.
void CListPage::OnInsertDocuments() { OpenDocumentsFolder(services_.launcher); }

std::vector<std::wstring> CListPage::SelectedPaths() {
  TakeSelection();
  return deskmill::SelectedPaths(list_);
}

std::optional<std::size_t> CListPage::SelectionMark() {
  TakeSelection();
  return list_.FocusedRow();
}

void CListPage::BringInDocuments(const FileListPaths& list, std::size_t position) {
  if (RefusedDuringRun()) return;
  if (!list.paths.empty()) InsertDocuments(list.paths, position);
  // Said after the check, whose dialog would otherwise open over the message.
  if (!list.refused.empty())
    services_.messages.Show(wxString(RefusedEntriesMessage(list.refused)), wxOK | wxICON_EXCLAMATION);
}

void CListPage::SetDropHighlight(std::optional<std::size_t> row) {
  // No row becomes -1, which the control treats as no highlight.
  list_control_->SetDropHighlight(row ? static_cast<long>(*row) : -1);
}

void CListPage::OnOpenDocument() {
  // Only the first selected row opens, and only while the list holds focus.
  if (!ListHasFocus()) return;
  TakeSelection();
  if (const std::optional<std::size_t> row = list_.FirstSelected())
    services_.launcher.Open(WideToUtf8(list_.RowPath(*row)));
}

void CListPage::SelectAllRows() {
  list_.SelectAll();
  ShowRows();
}

void CListPage::OnColumnClick(wxListEvent& event) {
  const int column = event.GetColumn();
  // Columns outside 0 to kDocumentColumnCount - 1 are ignored.
  if (column < 0 || column >= kDocumentColumnCount) return;
  TakeSelection();
  list_.SortByColumn(static_cast<DocumentColumn>(column));
  ShowRows();
}

void CListPage::ForwardCommand(int command_id) {
  wxCommandEvent command(wxEVT_MENU, command_id);
  // The event is queued on the top-level window, so the page change happens after this button
  // handler returns.
  wxGetTopLevelParent(this)->GetEventHandler()->AddPendingEvent(command);
}

void CListPage::InsertCountedDocument(std::wstring path, std::uint32_t page_count) {
  // The row goes in at the top, before every existing row.
  list_.InsertRow(0, {std::move(path), page_count});
  ShowRows();
}

void CListPage::ClearRows() {
  list_.ClearList();
  ShowRows();
}

// When the stored list is loaded this way, cancelling its check keeps the rows already listed.
void CListPage::LoadState(nlohmann::json& section) { LoadRows(section, CanceledListCheck::kKeepCurrentList); }

void CListPage::LoadRows(nlohmann::json& section, CanceledListCheck on_cancel) {
  // The rows change only after the check, as one step the control follows at once: a
  // repaint while the check's dialog shows must find every row it counts.
  const LoadedList loaded = LoadListState(list_, *this, section, on_cancel);
  ShowRows();
  support::log_info("deskmill::documents", "the list holds {} documents{}", list_.RowCount(),
                    loaded.unchecked_because ? ", unchecked" : "");
  // At the start-up the program's own start of the servers tells why they cannot count.
  if (loaded.unchecked_because && on_cancel == CanceledListCheck::kKeepCurrentList)
    services_.messages.Show(wxString::FromUTF8(*loaded.unchecked_because), wxOK | wxICON_EXCLAMATION);
  TellLeftOut(loaded.left_out);
}

void CListPage::TellLeftOut(const std::vector<SameFile>& left_out) {
  if (left_out.empty()) return;
  std::wstring lines;
  // Each left-out file adds a line starting with CR LF that names it and the listed file it
  // matches, so the message begins with a line break.
  for (const SameFile& same : left_out)
    lines += L"\r\n" + FormatString(StringId::SameFileAs, {std::wstring_view(same.left_out), std::wstring_view(same.listed)});
  services_.messages.Show(wxString(FormatString(StringId::SameFilesLeftOut, {std::wstring_view(lines)})),
                          wxOK | wxICON_INFORMATION);
}

void CListPage::SaveState(nlohmann::json& section) { SaveListState(list_, section); }

void CListPage::PostRenamed(RenamedDocument renamed) {
  CallAfter([this, renamed = std::move(renamed)] {
    // A rename the list does not apply causes no refresh and no notice.
    if (!list_.ApplyRename(renamed)) return;
    list_control_->Refresh();
    if (renamed_notice_) renamed_notice_(renamed);
  });
}

void CListPage::PostStamped(StampedDocument stamped) {
  // The list is updated on the page's thread; no repaint is asked for here.
  CallAfter([this, stamped = std::move(stamped)] { list_.ApplyStamped(stamped); });
}

std::size_t CListPage::InsertDocuments(const std::vector<std::wstring>& paths, std::size_t position,
                                       bool expand_folders, bool select) {
  TakeSelection();
  InsertedRows inserted;
  // If the check cannot start, the message is shown, and inserted keeps its default value for the
  // steps below.
  try {
    inserted = deskmill::InsertDocuments(list_, *this, paths, position, expand_folders, select);
  } catch (const CheckUnavailable& unavailable) {
    // Tried again at the next check.
    services_.messages.Show(wxString::FromUTF8(unavailable.what()), wxOK | wxICON_EXCLAMATION);
  }
  // With 5 rows and 2 documents placed at 3, first is 3 and count 2, so row 5 (the row after them)
  // is scrolled to; appended at 5, the index 7 equals RowCount and nothing scrolls.
  ShowRows(inserted.first + inserted.count);
  support::log_info("deskmill::documents", "{} documents entered the list at row {}", inserted.count, inserted.first);
  TellLeftOut(inserted.left_out);
  return inserted.count;
}

std::optional<std::vector<CheckedDocument>> CListPage::Check(const std::vector<std::wstring>& inputs,
                                                             bool expand_folders) {
  ServerPool* pool = nullptr;
  // The second lambda turns a reported reason into CheckUnavailable, which InsertDocuments
  // catches.
  StartServerPool([&] { pool = &services_.servers.Get(); },
                  [](const std::string& why) -> void { throw CheckUnavailable(why); });
  // checking_ is set for this scope and cleared on any exit, a throw included, so IsChecking is
  // true only while the pool is leased and the dialog runs.
  const struct Checking {
    bool& flag;
    explicit Checking(bool& checking) : flag(checking) { flag = true; }
    ~Checking() { flag = false; }
  } checking(checking_);
  // The leases and the checker live on this stack frame and end when Check returns.
  PoolLeases leases(*pool);
  CCheckerThread checker(leases, inputs, expand_folders);
  CProgressDlg dialog(this, checker);
  // ShowModal returns once the dialog closes, and only then is the checker's result read.
  dialog.ShowModal();
  return checker.result();
}

}  // namespace deskmill::gui
