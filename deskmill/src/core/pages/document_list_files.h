#pragma once

// The wizard's whole state as one JSON object: the document-list files that the user
// opens and saves, and the settings file that keeps the state from one exit to the next
// start. Each page reads and writes its own section; the main view knows the current
// file and asks before unsaved changes are lost.

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "deskmill/src/core/app/exceptions.h"
#include "deskmill/src/core/documents/document_entry.h"
#include "deskmill/src/core/documents/document_insert.h"
#include "deskmill/src/core/storage/registry.h"
#include "deskmill/src/core/storage/rename_journal.h"
#include "deskmill/src/core/pages/wizard.h"
#include "deskmill/src/core/pages/wizard_page_roles.h"

namespace deskmill {

// A document-list text that does not hold what the pages need; its text says what and,
// for a section, which one.
class DocumentListError : public DesktopError<ErrorKind::kFile> {
 public:
  using DesktopError::DesktopError;
};

enum class SaveAnswer { kYes, kNo, kCancel };

// The file dialogs and message boxes the files need.
class DocumentListDialogs {
 public:
  virtual ~DocumentListDialogs() = default;
  // The file the user picked in a dialog that starts in `folder`; none when the dialog
  // was cancelled.
  virtual std::optional<std::wstring> ChooseListToOpen(const std::wstring& folder) = 0;
  virtual std::optional<std::wstring> ChooseListToSave(const std::wstring& folder) = 0;
  // A question with Yes, No and Cancel.
  virtual SaveAnswer AskToSave(const std::wstring& question) = 0;
  virtual void ShowError(const std::wstring& message) = 0;
};

// What the main view does around the files.
class DocumentListView {
 public:
  virtual ~DocumentListView() = default;
  // The window's title for the current file; the application's name alone for none.
  virtual void UpdateTitle(const std::wstring& path) = 0;
  virtual void AddRecentFile(const std::wstring& path) = 0;
  virtual void ShowDocumentsPage() = 0;
  // Carries out the request that a later start left in the settings store.
  virtual void HandleCommandLineRequest() = 0;
};

// The pages as the files see them, by page number - 1; a page not built yet has no
// state and no section.
struct WizardPageStates {
  std::array<PageState*, kWizardPageCount> states{};
  DocumentRowsRole* rows = nullptr;
  RunControlRole* run = nullptr;
};

class DocumentListFiles : public RenameKeepingRole {
 public:
  struct Services {
    CRWRegistry& registry;
    DocumentListDialogs& dialogs;
    DocumentListView& view;
    std::filesystem::path settings_file;
  };

  DocumentListFiles(const WizardPageStates& pages, const Services& services);

  // The current document-list file; empty when none.
  const std::wstring& currentPath() const { return current_path_; }
  // The text last written to or read from the current file.
  const std::string& savedSnapshot() const { return saved_snapshot_; }

  // Hands the sections of the file to the pages ("List" too unless `skip_list`). When the
  // file cannot be read, is no JSON object or a page refuses its section, the error
  // names what failed and every page is as it was before.
  // The list changes only once all of it loaded; `on_cancel` says what a cancelled check
  // of its documents does (ListCheckCanceled when the current list is kept).
  void LoadDocumentJson(const std::wstring& path, bool skip_list,
                        CanceledListCheck on_cancel = CanceledListCheck::kKeepCurrentList);
  // The same for a text already read.
  void LoadDocumentText(std::string_view text, bool skip_list,
                        CanceledListCheck on_cancel = CanceledListCheck::kKeepCurrentList);
  nlohmann::json BuildDocumentJson() const;
  // Compact, keys in ascending order, UTF-8.
  std::string DumpDocumentJson() const;
  // Writes the whole file or, on failure, leaves what was there; returns the text.
  std::string SaveDocumentJson(const std::wstring& path) const;

  // Whether the list is now open; a failure is shown to the user.
  bool OpenDocumentList(const std::wstring& path, bool ask_first);
  // The File menu's commands: false when the user declined or the command failed.
  bool OpenDocumentListFromDialog();
  bool OpenRecentFile(const std::wstring& path);
  bool NewDocumentListAfterAsking();
  // False only after a failed write, which has been shown.
  bool SaveDocumentList();
  bool SaveDocumentListAs();
  // An empty list and log; the Bates, Rename and Run settings stay.
  void NewDocumentList();
  // Whether the caller may go on and drop the current list.
  bool ConfirmDiscardChanges();
  // Whether the program may close. The settings keep the list as it is, but a list file
  // whose documents a run renamed since it was saved names files that are no longer
  // there: that list is asked about as at New or Open.
  bool ConfirmClose();
  // False while a run works on the list: it renames the list's documents and reports
  // each to its row until it ends, so a list put in its place would lose their names.
  bool MayReplaceList() const;

  // The deferred start-up: the settings file, the last document list and a waiting
  // command-line request.
  void RestoreStartupState();
  // The current file when the pages show it as it was last read or written, so that a
  // request to open it again has nothing to do; empty otherwise.
  std::wstring PathShownAsSaved() const;
  // A page's section of the file.
  struct Section;

  // The orderly exit; nothing unless the start-up was restored in this process, nor over
  // a damaged settings file that could not be kept aside.
  void SaveSettings();
  // RenameKeepingRole: the settings journal takes every rename of a run, so that a
  // program killed during the run comes back with the names on disk.
  std::optional<std::string> BeginKeepingRenames() override;
  RenameKeeper& renameKeeper() override { return journal_; }
  // A run renamed a row of the list shown.
  void NoteRowRenamed() { rows_renamed_ = true; }

 private:
  PageState* StateOf(WizardPage page) const;
  // A command that would replace the list while a run works on it says why it does nothing.
  bool RefusedWhileRunWorks();
  void LoadSection(const Section& section, nlohmann::json& document, CanceledListCheck on_cancel) const;
  void LoadDocument(nlohmann::json document, bool skip_list, CanceledListCheck on_cancel);
  void KeepDamagedSettings(const std::string& reason);
  // Where the file dialogs start.
  std::wstring DialogFolder() const;
  // A failure is shown and leaves the current file and snapshot as they were.
  bool SaveTo(const std::wstring& path);
  enum class SettingsRestored { kWithList, kWithoutList, kNoFile, kDamaged };
  SettingsRestored RestoreSettingsFile(bool skip_list);
  // The last list's name, beside the pages that the settings file restored.
  void RestoreLastDocumentList();
  // The last list read whole from its own file, when no settings file holds the pages.
  void ReadLastDocumentList();
  void TellDamagedStore();
  // Writes the settings file, which then holds every rename: the journal goes. Throws
  // what failed.
  void WriteSettings();
  // Whether the rows name other documents than the current file's list.
  bool RowsDifferFromSavedList() const;

  const WizardPageStates pages_;
  const Services services_;
  RenameJournal journal_;
  std::wstring current_path_;
  std::string saved_snapshot_;
  bool startup_restored_ = false;
  bool keep_settings_file_ = false;
  // A run renamed rows since the current file was read or written.
  bool rows_renamed_ = false;
};

// "Numbrell4.settings" in the program's folder under the user's configuration folder.
std::filesystem::path SettingsFilePath();

// The main window's title: the application's name, with the file's name when there is a
// current file.
std::wstring WindowTitle(std::wstring_view path);

// A name chosen without an extension gets ".nbl4", as the save dialog promises.
std::wstring WithListExtension(std::wstring_view path);

// The file that a path from the save dialog names, ".nbl4" added once; none when it
// names no file but a folder (the dialog then opens again in it).
std::optional<std::wstring> ListFileToSave(std::wstring_view path);

}  // namespace deskmill
