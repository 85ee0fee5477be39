#include "deskmill/src/gui/app/child_view.h"

#include <wx/frame.h>
#include <wx/sizer.h>

#include "deskmill/src/core/app/app_messages.h"
#include "deskmill/src/core/app/exceptions.h"
#include "deskmill/src/core/pages/bates_options.h"
#include "deskmill/src/core/app/command_ids.h"
#include "deskmill/src/core/app/command_line_request.h"
#include "deskmill/src/core/pages/edit_commands.h"
#include "deskmill/src/core/storage/registry_settings.h"
#include "deskmill/src/core/documents/document_transfer.h"
#include "deskmill/src/core/app/text.h"
#include "deskmill/src/gui/app/app_events.h"
#include "deskmill/src/gui/pages/bates_options_dlg.h"
#include "deskmill/src/gui/documents/list_page.h"
#include "deskmill/src/gui/pages/run_page.h"
#include "deskmill/src/gui/progress/progress_dlg.h"
#include "support/src/log.h"

namespace deskmill::gui {
namespace {

constexpr std::string_view kLogTarget = "deskmill::view";
// Where the recent entries' own separator goes in the File menu.
constexpr std::size_t kRecentFirstPosition = 4;
// What the template box shows for a document handed over to be stamped.
constexpr wchar_t kCommandLineStampTemplate[] = L"The last number in this box\r\nwill be the starting Bates number.";
// The README shipped beside the help pages stands in for a web site.
constexpr char kReadMe[] = "README.md";
// How often a waiting command-line request looks whether the list is free again.
constexpr int kRequestRetryMilliseconds = 250;

// Above what a Quick Labels sheet has to tell once its progress dialog is gone.
constexpr char kQuickLabelsCaption[] = "Label Sheet";

// A label sheet's notices as the paragraphs of one message.
wxString NoticesText(const std::vector<std::wstring>& notices) {
  wxString text;
  for (const std::wstring& notice : notices) {
    if (!text.empty()) text += "\n\n";
    text += wxString(notice);
  }
  text.Replace("\r\n", "\n");
  return text;
}

std::size_t IndexOf(WizardPage page) { return static_cast<std::size_t>(NumberOf(page) - 1); }

TextSelection SelectionOf(const wxTextCtrl& box) {
  long from = 0;
  long to = 0;
  box.GetSelection(&from, &to);
  return {from, to};
}

}  // namespace

CChildView::CChildView(wxFrame& frame, const Services& services)
    : wxPanel(&frame, wxID_ANY),
      frame_(frame),
      services_(services),
      list_dialogs_(*this, services.messages),
      request_retry_(this) {
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { HandleCommandLineRequest(); }, request_retry_.GetId());
  notebook_ = new wxNotebook(this, 1009, wxDefaultPosition, wxDefaultSize, wxNB_BOTTOM);
  for (PageScroller*& scroller : scrollers_) scroller = new PageScroller(notebook_);
  CreatePages();
  // Each page comes with the size it was designed at, and every page is given the
  // largest of them.
  for (const wxWindow* const page : pages_) {
    designed_page_size_.IncTo(page->GetSize());
    designed_page_size_.IncTo(page->GetBestSize());
  }
  for (std::size_t index = 0; index < pages_.size(); ++index)
    scrollers_[index]->Hold(*pages_[index], designed_page_size_);
  AskRoomForPages();
  CreateDocumentListFiles();
  for (int number = 1; number <= kWizardPageCount; ++number) {
    const WizardPage page = *WizardPageOfNumber(number);
    notebook_->AddPage(scrollers_[IndexOf(page)], wxString(std::wstring(TabCaption(page))));
  }
  // The tabs take whatever room the view has: the view asks for the pages' room, and
  // where the window cannot give it the pages scroll.
  notebook_->SetMinSize(wxSize(0, 0));
  auto* const sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(notebook_, 1, wxEXPAND);
  SetSizer(sizer);

  LoadRecentFiles();
  Bind(EVT_APP_MESSAGE, &CChildView::OnAppMessage, this);
  notebook_->Bind(wxEVT_NOTEBOOK_PAGE_CHANGING, &CChildView::OnPageChanging, this);
  notebook_->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &CChildView::OnPageChanged, this);
  // The first page shows at once; the last session comes back only when the window is
  // on the screen (kDeferredStartup), so that the check of its documents and any
  // question about them come over the window, never before it.
  CallAfter([this] { ShowPage(WizardPage::kBates); });
}

// In tab order, so that each page is handed the roles of the pages before it.
void CChildView::CreatePages() {
  const auto holder = [this](WizardPage page) { return scrollers_[IndexOf(page)]; };
  bates_page_ = new CBatesPage(holder(WizardPage::kBates), services_.messages, services_.registry);
  pages_[IndexOf(WizardPage::kBates)] = bates_page_;
  page_states_[IndexOf(WizardPage::kBates)] = &bates_page_->model();
  bates_ = &bates_page_->model();
  for (wxTextCtrl* const box : bates_page_->EditBoxes()) edit_boxes_.insert(box);
  auto* const documents = new CListPage(holder(WizardPage::kDocuments), services_);
  pages_[IndexOf(WizardPage::kDocuments)] = documents;
  page_states_[IndexOf(WizardPage::kDocuments)] = documents;
  rows_ = documents;
  list_page_ = documents;
  document_clipboard_ = &documents->clipboard();
  rename_page_ = new CRenamePage(holder(WizardPage::kRename), *bates_, services_.messages);
  pages_[IndexOf(WizardPage::kRename)] = rename_page_;
  page_states_[IndexOf(WizardPage::kRename)] = &rename_page_->model();
  rename_ = &rename_page_->model();
  // The Edit menu's commands, and its undo, reach the Rename page's template boxes too.
  for (const RenameSide side : {RenameSide::kPages, RenameSide::kDocuments})
    edit_boxes_.insert(&rename_page_->templateBox(side));
  auto* const run = new CRunPage(holder(WizardPage::kRun), {services_, *this, frame_});
  run->model().SetLinks(rows_, bates_, rename_);
  pages_[IndexOf(WizardPage::kRun)] = run;
  page_states_[IndexOf(WizardPage::kRun)] = &run->model();
  run_ = &run->model();
  run_log_ = &run->logBox();
  run_page_ = run;
  bates_page_->SetLabelRun([this, run](int stock, std::vector<LabelEntry> labels) {
    RunQuickLabels(run->model(), stock, std::move(labels));
  });
  // The Bates page needs the Documents page, which comes after it.
  bates_page_->SetDocumentRows(rows_);
  ApplyAdvancedRenaming(ReadBatesOptions(services_.registry).advanced_renaming);
}

void CChildView::FitToFont() {
  bates_page_->FitToFont();
  // The tabs' height too is known in a large font only once the window shows.
  AskRoomForPages();
  InvalidateBestSize();
}

void CChildView::AskRoomForPages() { SetMinSize(notebook_->CalcSizeFromPage(designed_page_size_)); }

void CChildView::ApplyAdvancedRenaming(bool on) {
  rename_page_->model().SetAdvanced(on);
  bates_page_->templateBox().SetHighlightCodes(on);
}

void CChildView::RunQuickLabels(LabelSheetRole& sheets, int stock, std::vector<LabelEntry> labels) {
  std::unique_ptr<LabelThread> thread;
  try {
    thread = sheets.CreateLabelThread(stock, std::move(labels));
  } catch (const DesktopException& failure) {
    ShowLabelSheetMessageLater(wxString::FromUTF8(failure.what()));
    return;
  }
  CProgressDlg progress(notebook_, *thread);
  progress.ShowModal();
  // The dialog closes with the work: what went wrong would go with it.
  if (!thread->notices().empty()) ShowLabelSheetMessageLater(NoticesText(thread->notices()));
}

void CChildView::ShowLabelSheetMessageLater(const wxString& text) {
  // Once the Quick Labels handlers have returned: a session that ends while the message
  // shows closes the window, which must then find none of its dialogs still on the stack.
  CallAfter([this, text] { services_.messages.ShowCaptioned(text, kQuickLabelsCaption, wxOK | wxICON_EXCLAMATION); });
}

void CChildView::OnOptions() {
  BatesOptions dialog(this, ReadBatesOptions(services_.registry));
  if (dialog.ShowModal() != wxID_OK) return;
  const BatesOptionValues values = dialog.values();
  WriteBatesOptions(services_.registry, values);
  ApplyAdvancedRenaming(values.advanced_renaming);
}

void CChildView::CreateDocumentListFiles() {
  const WizardPageStates pages{.states = page_states_, .rows = rows_, .run = run_};
  files_.emplace(pages, DocumentListFiles::Services{services_.registry, list_dialogs_, *this, SettingsFilePath()});
  // A program killed during a run comes back with the names the documents have on disk.
  run_page_->model().SetRenameKeeping(&*files_);
  list_page_->SetRunWorking([this] { return run_->IsRunning(); });
  list_page_->SetRenamedNotice([this](const RenamedDocument&) { files_->NoteRowRenamed(); });
}

WizardPage CChildView::CurrentPage() const {
  return WizardPageOfNumber(notebook_->GetSelection() + 1).value_or(WizardPage::kBates);
}

void CChildView::RunDeferredStartupOnce() {
  if (startup_done_) return;
  startup_done_ = true;
  files_->RestoreStartupState();
  // The check's dialog had the keyboard; the page shown has it again.
  FocusCurrentPage();
}

void CChildView::ChangePage(WizardPage page) {
  RunDeferredStartupOnce();
  ShowPage(page);
}

void CChildView::ShowPage(WizardPage page) {
  notebook_->ChangeSelection(IndexOf(page));
  OnPageShown();
}

bool CChildView::ShowPageNumber(long number) {
  const std::optional<WizardPage> page = WizardPageOfNumber(number);
  if (!page) return false;
  if (*page != CurrentPage()) ChangePage(*page);
  return true;
}

bool CChildView::FocusCurrentPage() {
  // The toolkit brings the window to the front as it gives one of its controls the
  // keyboard. A dialog open over it (the check's question at a start) would be covered
  // where no window manager keeps it on top: the dialog keeps the keyboard.
  if (open_dialogs_.any()) return false;
  pages_[IndexOf(CurrentPage())]->SetFocus();
  return true;
}

void CChildView::OnPageChanging(wxBookCtrlEvent& event) {
  RunDeferredStartupOnce();
  event.Skip();
}

void CChildView::OnPageChanged(wxBookCtrlEvent& event) {
  OnPageShown();
  event.Skip();
}

void CChildView::OnPageShown() {
  support::log_debug(kLogTarget, "page shown: {}", WideToUtf8(TabCaption(CurrentPage())));
  // A page learns that it shows, whichever way it was chosen (a tab click or a command).
  wxWindow* const page = pages_[IndexOf(CurrentPage())];
  wxShowEvent shown(page->GetId(), true);
  shown.SetEventObject(page);
  page->GetEventHandler()->ProcessEvent(shown);
  FocusCurrentPage();
}

void CChildView::OnAppMessage(wxCommandEvent& event) {
  switch (event.GetId()) {
    case kFocusCurrentPage:
      // Tests drive the window with real keys and wait for this before the first key
      // after they give it the focus: a key that comes before finds no page to go to.
      support::log_debug(kLogTarget, "{}",
                         FocusCurrentPage() ? "the page shown has the keyboard" : "an open dialog keeps the keyboard");
      break;
    case kDeferredStartup: RunDeferredStartupOnce(); break;
    case kSaveSettings: CloseIdle(); break;
    case kCommandLineRequest: HandleCommandLineRequest(); break;
    case kShowPageNumber: ShowPageNumber(event.GetInt()); break;
    default: event.Skip();
  }
}

void CChildView::ShowDocumentsPage() { ChangePage(WizardPage::kDocuments); }

std::vector<std::wstring> CChildView::RowPaths() const {
  std::vector<std::wstring> paths;
  for (std::size_t row = 0; row < list_page_->rows().RowCount(); ++row) paths.push_back(list_page_->rows().RowPath(row));
  return paths;
}

// The one document that an earlier stamp or undo request listed is that request's, not
// the user's work: it is replaced without a question. Any other list is asked about.
bool CChildView::MayReplaceListFor(const CommandLineRequest& request) {
  if (RowPaths() == handed_over_rows_) return true;
  support::log_info(kLogTarget, "command-line request for {} asks before it replaces the list", request.file);
  return files_->ConfirmDiscardChanges();
}

bool CChildView::ListBusy() const {
  return !startup_done_ || list_work_ > 0 || list_page_->IsChecking() || run_->IsRunning();
}

void CChildView::HandleCommandLineRequest() {
  // A request that would replace the list before the last session has come back, or
  // while it is being opened, checked, asked about or run, waits in the settings store
  // until that is over.
  if (ListBusy()) {
    support::log_info(kLogTarget, "command-line request waits until the list is free");
    if (!request_retry_.IsRunning()) request_retry_.StartOnce(kRequestRetryMilliseconds);
    return;
  }
  std::optional<CommandLineRequest> request;
  {
    const ListWork work(*this);
    request = TakeCommandLineRequest(services_.registry, WideToUtf8(files_->PathShownAsSaved()));
    if (request) CarryOut(*request);
  }
  // Another start's request that waited behind this one.
  if (request && HasPendingRequest(services_.registry)) CallAfter([this] { HandleCommandLineRequest(); });
}

void CChildView::CarryOut(const CommandLineRequest& request) {
  switch (request.action) {
    case CommandLineParser::kNoAction:
      // A document given alone joins the list as a pasted one would, with its check.
      if (NamesDocument(request.file)) {
        support::log_info(kLogTarget, "command-line request: add the document {}", request.file);
        ChangePage(WizardPage::kDocuments);
        list_page_->InsertDocuments({Utf8ToWide(request.file)}, kAppendPosition);
        Raise();
        break;
      }
      support::log_info(kLogTarget, "command-line request: open the document list {}", request.file);
      files_->OpenDocumentList(Utf8ToWide(request.file), true);
      break;
    case CommandLineParser::kStamp:
      support::log_info(kLogTarget, "command-line request: stamp {} ({} pages)", request.file, request.page_count);
      if (!MayReplaceListFor(request)) break;
      files_->NewDocumentList();
      list_page_->InsertCountedDocument(Utf8ToWide(request.file), request.page_count);
      handed_over_rows_ = RowPaths();
      run_page_->model().SelectAction(RunAction::kStampAllPages);
      rename_page_->model().ChooseOption(RenameSide::kDocuments, 0);
      bates_page_->ShowTemplate(kCommandLineStampTemplate);
      EnterStampMode();
      ChangePage(WizardPage::kBates);
      Raise();
      break;
    case CommandLineParser::kUndo:
      // An undo runs in the background: the window is not brought forward.
      support::log_info(kLogTarget, "command-line request: undo {}", request.file);
      if (!MayReplaceListFor(request)) break;
      files_->NewDocumentList();
      list_page_->InsertCountedDocument(Utf8ToWide(request.file), request.page_count);
      handed_over_rows_ = RowPaths();
      run_page_->model().SelectAction(RunAction::kUndoStamps);
      ChangePage(WizardPage::kRun);
      run_page_->model().OnRun();
      break;
    default: break;
  }
}

void CChildView::UpdateTitle(const std::wstring& path) { frame_.SetTitle(wxString(WindowTitle(path))); }

void CChildView::AddRecentFile(const std::wstring& path) {
  if (recent_.Add(path)) RebuildRecentMenu();
}

void CChildView::LoadRecentFiles() {
  for (const TextSetting& recent_file : settings::kRecentFiles) {
    const std::string path = services_.registry.Get(recent_file);
    if (path.empty()) break;
    recent_.Add(Utf8ToWide(path));
  }
  RebuildRecentMenu();
}

void CChildView::SaveRecentFiles() {
  const auto& entries = recent_.entries();
  // The first value past the list ends it for the next start.
  if (entries.size() < settings::kRecentFiles.size())
    services_.registry.DeleteValue(settings::kRecentFiles[entries.size()].name);
  for (std::size_t number = 0; number < entries.size(); ++number)
    services_.registry.Set(settings::kRecentFiles[number], WideToUtf8(entries[entries.size() - 1 - number].path));
}

void CChildView::RebuildRecentMenu() {
  wxMenuBar* const bar = frame_.GetMenuBar();
  if (bar == nullptr) return;
  wxMenu* const file = bar->GetMenu(0);
  // The entries and their separator, as the menu shows them now.
  for (std::size_t i = 0; i < recent_in_menu_ + (recent_in_menu_ > 0 ? 1 : 0); ++i)
    file->Destroy(file->FindItemByPosition(kRecentFirstPosition));
  const auto& entries = recent_.entries();
  if (!entries.empty()) file->InsertSeparator(kRecentFirstPosition);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const int id = CommandId(*CommandOfDesignedNumber(entries[i].command_id));
    file->Insert(kRecentFirstPosition + 1 + i, id, wxString(recent_.Label(i)));
  }
  recent_in_menu_ = entries.size();
  frame_.Refresh();
}

void CChildView::OnHelp() {
  const std::filesystem::path page = HelpFolder() / HelpPage(CurrentPage(), bates_page_->quickLabelsOpen());
  services_.launcher.Open(page.string());
}

wxTextCtrl* CChildView::FocusedBox() const {
  const wxWindow* const focus = FindFocus();
  for (wxTextCtrl* const box : edit_boxes_)
    if (box == focus) return box;
  return nullptr;
}

void CChildView::OnEditCommand(int id) {
  const std::optional<Command> command = CommandOfId(id);
  wxTextCtrl* const box = FocusedBox();
  const EditState state{.page = CurrentPage(), .box_focused = box != nullptr};
  const EditTarget target = EditCommandTarget(*command, state);
  if (target == EditTarget::kDocumentList) return OnDocumentListEditCommand(*command);
  wxTextCtrl* const control = target == EditTarget::kRunLog ? run_log_ : target == EditTarget::kFocusedBox ? box : nullptr;
  if (control == nullptr) return;
  switch (*command) {
    case Command::kUndo: control->Undo(); break;
    case Command::kCut: control->Cut(); break;
    case Command::kCopy:
      control->SetFocus();
      control->Copy();
      break;
    case Command::kPaste: control->Paste(); break;
    case Command::kSelectAll:
      control->SetFocus();
      control->SelectAll();
      break;
    default: break;
  }
}

void CChildView::OnDocumentListEditCommand(Command command) {
  if (command == Command::kSelectAll) return list_page_->SelectAllRows();
  if (document_clipboard_ == nullptr) return;
  switch (command) {
    case Command::kCut: document_clipboard_->Cut(); break;
    case Command::kCopy: document_clipboard_->Copy(); break;
    case Command::kPaste: document_clipboard_->Paste(); break;
    default: break;
  }
}

void CChildView::EnterStampMode() {
  if (stamp_mode_) return;
  stamp_mode_ = true;
  bates_page_->EnterStampMode();
  run_page_->EnterStampMode();
}

void CChildView::OnCommand(int id) {
  // The Bates page's stamp buttons of the command-line stamp mode start the run.
  if (id == kStampAndSaveCommand || id == kStampAndPrintCommand) {
    run_page_->model().DoRunAction(id);
    return;
  }
  const std::optional<Command> command = CommandOfId(id);
  if (!command) return;
  switch (*command) {
    case Command::kShowBatesPage: ChangePage(WizardPage::kBates); break;
    case Command::kShowDocumentsPage: ChangePage(WizardPage::kDocuments); break;
    case Command::kShowRunPage: ChangePage(WizardPage::kRun); break;
    case Command::kNextPage: ChangePage(NextPage(CurrentPage())); break;
    case Command::kPreviousPage: ChangePage(PreviousPage(CurrentPage())); break;
    case Command::kNewDocumentList: {
      const ListWork work(*this);
      files_->NewDocumentListAfterAsking();
      break;
    }
    case Command::kOpenDocumentList: {
      const ListWork work(*this);
      files_->OpenDocumentListFromDialog();
      break;
    }
    case Command::kSaveDocumentList: {
      const ListWork work(*this);
      files_->SaveDocumentList();
      break;
    }
    case Command::kSaveDocumentListAs: {
      const ListWork work(*this);
      files_->SaveDocumentListAs();
      break;
    }
    case Command::kRecentFile1:
    case Command::kRecentFile2:
    case Command::kRecentFile3:
    case Command::kRecentFile4: {
      const ListWork work(*this);
      const std::optional<std::wstring> path = recent_.PathOf(DesignedCommandNumber(*command));
      if (path) files_->OpenRecentFile(*path);
      break;
    }
    case Command::kHelp: OnHelp(); break;
    case Command::kOptions: OnOptions(); break;
    case Command::kVisitWebsite: services_.launcher.Open((HelpFolder() / kReadMe).string()); break;
    case Command::kExit: frame_.Close(); break;
    case Command::kUndo:
    case Command::kCut:
    case Command::kCopy:
    case Command::kPaste:
    case Command::kSelectAll: OnEditCommand(id); break;
    default: break;
  }
}

void CChildView::OnUpdateCommand(wxUpdateUIEvent& event) {
  const std::optional<Command> command = CommandOfId(event.GetId());
  if (!command) return event.Skip();
  switch (*command) {
    case Command::kUndo:
    case Command::kCut:
    case Command::kCopy:
    case Command::kPaste:
    case Command::kSelectAll: {
      const wxTextCtrl* const box = FocusedBox();
      EditState state{.page = CurrentPage(), .log_exists = run_log_ != nullptr};
      if (box != nullptr) {
        state.box_focused = true;
        state.box_can_undo = box->CanUndo();
        state.box_selection = SelectionOf(*box);
      }
      if (run_log_ != nullptr) state.log_selection = SelectionOf(*run_log_);
      if (state.page == WizardPage::kDocuments && document_clipboard_ != nullptr) {
        state.rows_exist = rows_->RowCount() > 0;
        state.rows_selected = document_clipboard_->CanCopy();
        state.clipboard_has_files = *command == Command::kPaste && document_clipboard_->CanPaste();
      }
      event.Enable(IsEditCommandEnabled(*command, state));
      break;
    }
    // The handlers refuse as well: an accelerator or a hand-over can still reach them.
    case Command::kNewDocumentList:
    case Command::kOpenDocumentList:
    case Command::kRecentFile1:
    case Command::kRecentFile2:
    case Command::kRecentFile3:
    case Command::kRecentFile4: event.Enable(files_->MayReplaceList()); break;
    default: event.Enable(true);
  }
}

void CChildView::RequestClose(bool ask) {
  ask_before_close_ = ask;
  SaveRecentFiles();
  // The Run page stops a run first; once idle it asks for the settings to be saved and
  // the frame to close.
  run_->Close();
}

void CChildView::CloseIdle() {
  if (ask_before_close_ && !files_->ConfirmClose()) {
    PostAppMessage(frame_, kCloseAbandoned);
    return;
  }
  files_->SaveSettings();
  PostAppMessage(frame_, kStopWatcherAndClose);
}

}  // namespace deskmill::gui
