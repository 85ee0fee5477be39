#pragma once

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/panel.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "deskmill/src/core/documents/document_columns.h"
#include "deskmill/src/core/documents/document_insert.h"
#include "deskmill/src/core/documents/document_list.h"
#include "deskmill/src/core/storage/registry.h"
#include "deskmill/src/core/app/shell_launcher.h"
#include "deskmill/src/core/pages/wizard_page_roles.h"
#include "deskmill/src/gui/common/dialog_resizer.h"
#include "deskmill/src/gui/documents/document_clipboard.h"
#include "deskmill/src/gui/documents/document_transfer_site.h"
#include "deskmill/src/gui/documents/list_control_with_tip.h"
#include "deskmill/src/gui/app/message_service.h"
#include "deskmill/src/gui/app/program_services.h"

namespace deskmill::gui {

// The wizard page "Documents": the document list, one row per document in the order a
// run takes them, with its buttons to move and remove rows. The rows live in the page's
// DocumentList; the list control only shows them.
class CListPage : public wxPanel,
                  public PageState,
                  public DocumentRowsRole,
                  public RenameSink,
                  public DocumentTransferSite,
                  private DocumentCheck {
 public:
  // Control ids kept from the page's design.
  static constexpr int kListId = 1002;
  static constexpr int kInsertId = 1004;
  static constexpr int kMoveUpId = 1005;
  static constexpr int kMoveDownId = 1006;
  static constexpr int kRemoveId = 1007;

  using Services = ProgramServices;

  CListPage(wxWindow* parent, const Services& services);
  // Keeps the column widths for the next start.
  ~CListPage() override;

  void LoadState(nlohmann::json& section) override;
  void LoadRows(nlohmann::json& section, CanceledListCheck on_cancel) override;
  void SaveState(nlohmann::json& section) override;

  std::size_t RowCount() const override { return list_.RowCount(); }
  std::vector<DocumentEntry> RunEntries() override { return list_.RunEntries(this); }
  void ClearRows() override;

  // Called on a run's thread; the row changes on the page's, and then `notice` runs.
  void PostRenamed(RenamedDocument renamed) override;
  void SetRenamedNotice(std::function<void(const RenamedDocument&)> notice) { renamed_notice_ = std::move(notice); }
  // Called on a run's thread; the row learns it on the page's.
  void PostStamped(StampedDocument stamped) override;
  // Whether a run works on the rows: it reports each renamed document to its row, so
  // none may be taken out (nor, with a check beside the run, brought in) meanwhile.
  void SetRunWorking(std::function<bool()> working) { run_working_ = std::move(working); }
  // While documents are checked under the progress dialog; the list must not be replaced
  // meanwhile.
  bool IsChecking() const { return checking_; }

  // Where dropped and pasted documents and folders enter: checked under the progress
  // dialog, placed before row `position` (beyond the last row appends) and selected.
  // Returns the number of rows placed; 0 when the user cancelled.
  std::size_t InsertDocuments(const std::vector<std::wstring>& paths, std::size_t position,
                              bool expand_folders = true, bool select = true);

  // A command-line request's document, at the top, with the page count it brings: the
  // run that follows finds a wrong count and numbers again.
  void InsertCountedDocument(std::wstring path, std::uint32_t page_count);
  const DocumentList& rows() const { return list_; }
  CListControlWithTip& listControl() { return *list_control_; }
  // Cut, Copy and Paste of the page, which the main view's Edit commands reach.
  DocumentClipboard& clipboard() { return *clipboard_; }
  // Select All of the Edit menu and Ctrl+A.
  void SelectAllRows();

  wxWindow& PageWindow() override { return *this; }
  wxListCtrl& DocumentListControl() override { return *list_control_; }
  std::vector<std::wstring> SelectedPaths() override;
  std::optional<std::size_t> SelectionMark() override;
  void RemoveSelectedRows() override { OnRemoveDocuments(); }
  void BringInDocuments(const FileListPaths& list, std::size_t position) override;
  void SetDropHighlight(std::optional<std::size_t> row) override;

 private:
  std::optional<std::vector<CheckedDocument>> Check(const std::vector<std::wstring>& inputs,
                                                    bool expand_folders) override;
  void CreateControls();
  // Tells the user which documents were left out as files already listed.
  void TellLeftOut(const std::vector<SameFile>& left_out);
  // True, after telling the user why, while a run works on the rows.
  bool RefusedDuringRun();
  bool OnKey(const wxKeyEvent& event);
  // The control's selection and focus into the rows, before a command reads them.
  void TakeSelection();
  // The rows into the control after a command changed them.
  void ShowRows(std::optional<std::size_t> make_visible = std::nullopt);
  bool ListHasFocus() const;
  // The Folder column fills the list's width beside the other columns.
  void FitFolderColumn();

  void OnMoveUp();
  void OnMoveDown();
  void OnRemoveDocuments();
  void OnInsertDocuments();
  void OnOpenDocument();
  void OnColumnClick(wxListEvent& event);
  void ForwardCommand(int command_id);

  const Services services_;
  DocumentList list_;
  CListControlWithTip* list_control_ = nullptr;
  // A column's width when none was stored, in pixels of the page's font when the page
  // was made; a column left at it is stored as none.
  const int default_column_width_;
  FillingColumn folder_column_;
  DialogResizer resizer_;
  std::unique_ptr<DocumentClipboard> clipboard_;
  std::function<void(const RenamedDocument&)> renamed_notice_;
  std::function<bool()> run_working_;
  bool checking_ = false;
};

}  // namespace deskmill::gui
