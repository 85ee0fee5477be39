#pragma once

#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <array>
#include <optional>
#include <set>
#include <string>

#include "deskmill/src/core/pages/document_list_files.h"
#include "deskmill/src/core/app/command_ids.h"
#include "deskmill/src/core/app/command_line_request.h"
#include "deskmill/src/core/storage/recent_files.h"
#include "deskmill/src/core/storage/registry.h"
#include "deskmill/src/core/app/shell_launcher.h"
#include "deskmill/src/core/pages/wizard.h"
#include "deskmill/src/core/pages/wizard_page_roles.h"
#include "deskmill/src/gui/documents/document_list_dialogs.h"
#include "deskmill/src/gui/documents/document_clipboard.h"
#include "deskmill/src/gui/pages/bates_page.h"
#include "deskmill/src/gui/app/message_service.h"
#include "deskmill/src/gui/app/open_dialogs.h"
#include "deskmill/src/gui/app/program_services.h"
#include "deskmill/src/gui/common/page_scroller.h"
#include "deskmill/src/gui/pages/rename_page.h"

namespace deskmill::gui {
class CListPage;
class CRunPage;
}  // namespace deskmill::gui

namespace deskmill::gui {

// The main window's whole client area: the wizard pages as tabs along the lower edge,
// the menu commands, page changes, recent files, the title and the carrying-out of
// command-line requests.
class CChildView : public wxPanel, public DocumentListView {
 public:
  using Services = ProgramServices;

  CChildView(wxFrame& frame, const Services& services);

  // Page changes of every source but a tab click; the first runs the deferred start-up.
  void ChangePage(WizardPage page);
  // A page by its number: true when it is current now, false for no page number.
  bool ShowPageNumber(long number);
  WizardPage CurrentPage() const;

  void UpdateTitle(const std::wstring& path) override;
  void AddRecentFile(const std::wstring& path) override;
  void ShowDocumentsPage() override;
  void HandleCommandLineRequest() override;
  void EnterStampMode();
  // Sizes what depends on the toolkit's measure of the font again, once the window shows.
  void FitToFont();

  // A menu command, by the toolkit id of the command table.
  void OnCommand(int id);
  void OnUpdateCommand(wxUpdateUIEvent& event);

  // Step of the close chain: keep the recent files, then let the pages close; `ask`
  // whether the user may be asked about the list first (not at the session's end).
  void RequestClose(bool ask);

 private:
  void CreatePages();
  // Asks for the room the pages and the tabs need, as the view's least size.
  void AskRoomForPages();
  // Shows the Rename page's template boxes and colours the Bates template's codes.
  void ApplyAdvancedRenaming(bool on);
  // Quick Labels of the Bates page: a label sheet under the progress dialog.
  void RunQuickLabels(LabelSheetRole& sheets, int stock, std::vector<LabelEntry> labels);
  void ShowLabelSheetMessageLater(const wxString& text);
  void OnOptions();
  void OnAppMessage(wxCommandEvent& event);
  void OnPageChanging(wxBookCtrlEvent& event);
  void OnPageChanged(wxBookCtrlEvent& event);
  void RunDeferredStartupOnce();
  // Shows the page without the deferred start-up that a page change brings first.
  void ShowPage(WizardPage page);
  // Gives the page shown the keyboard; false while a dialog is open, which keeps it.
  bool FocusCurrentPage();
  void OnPageShown();
  void CreateDocumentListFiles();
  void OnHelp();
  void OnEditCommand(int id);
  void OnDocumentListEditCommand(Command command);
  wxTextCtrl* FocusedBox() const;
  void LoadRecentFiles();
  void SaveRecentFiles();
  void RebuildRecentMenu();
  // Whether the last session has yet to come back, or the list is being opened, checked,
  // asked about or run, so that a request handed over now would replace it midway.
  bool ListBusy() const;
  std::vector<std::wstring> RowPaths() const;
  bool MayReplaceListFor(const CommandLineRequest& request);
  void CarryOut(const CommandLineRequest& request);
  // The Run page closed idle: the settings are saved and the frame closes, unless the
  // user keeps the program open at the question about a renamed list.
  void CloseIdle();

  // Marks the list busy for its scope.
  class ListWork {
   public:
    explicit ListWork(CChildView& view) : view_(view) { ++view_.list_work_; }
    ~ListWork() { --view_.list_work_; }
    ListWork(const ListWork&) = delete;
    ListWork& operator=(const ListWork&) = delete;

   private:
    CChildView& view_;
  };

  wxFrame& frame_;
  const Services services_;
  wxNotebook* notebook_;
  // The size every page needs, in pixels of the user's font.
  wxSize designed_page_size_;
  // Each page's place among the tabs, which scrolls it where the view is smaller.
  std::array<PageScroller*, kWizardPageCount> scrollers_{};
  std::array<wxWindow*, kWizardPageCount> pages_{};
  // Each page's roles, set as its window is created; none while a page is a placeholder.
  std::array<PageState*, kWizardPageCount> page_states_{};
  BatesSettingsRole* bates_ = nullptr;
  DocumentRowsRole* rows_ = nullptr;
  RenameSettingsRole* rename_ = nullptr;
  RunControlRole* run_ = nullptr;
  // The Documents page's Cut, Copy and Paste.
  DocumentClipboard* document_clipboard_ = nullptr;
  // The Options dialog reaches into these two pages' windows.
  CBatesPage* bates_page_ = nullptr;
  CRenamePage* rename_page_ = nullptr;
  CListPage* list_page_ = nullptr;
  CRunPage* run_page_ = nullptr;
  // Set by the first command-line stamp request and kept until the program ends.
  bool stamp_mode_ = false;
  bool startup_done_ = false;
  bool ask_before_close_ = true;
  DocumentListWindows list_dialogs_;
  // The current document list and the settings file; made once the pages exist.
  std::optional<DocumentListFiles> files_;
  RecentFiles recent_;
  std::size_t recent_in_menu_ = 0;
  // The template, distance and font-size boxes of the Bates page and the Run page's log,
  // which the edit commands serve; the pages register them.
  std::set<wxTextCtrl*> edit_boxes_;
  wxTextCtrl* run_log_ = nullptr;
  int list_work_ = 0;
  OpenDialogs open_dialogs_;
  // Looks again for a command-line request that had to wait.
  wxTimer request_retry_;
  // The rows the last stamp or undo request made.
  std::vector<std::wstring> handed_over_rows_;
};

}  // namespace deskmill::gui
