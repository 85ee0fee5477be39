#include "deskmill/src/gui/documents/document_list_dialogs.h"

#include <wx/filedlg.h>

#include <filesystem>

#include "deskmill/src/core/app/string_table.h"

namespace deskmill::gui {
namespace {

// The filter's text ends in "||"; the toolkit would take that for one more, empty, filter.
wxString ListFilter() {
  std::wstring filter(LoadString(StringId::DocumentListFilter));
  while (filter.ends_with(L'|')) filter.pop_back();
  return wxString(filter);
}

// The dialogs are named after the menu entries that open them.
constexpr char kOpenTitle[] = "Open Document List";
constexpr char kSaveTitle[] = "Save Document List As";
constexpr char kReplaceQuestion[] = "%s already exists.\nDo you want to replace it?";
// A name to start from, which the user need only change where it says too little.
constexpr wchar_t kSuggestedName[] = L"Document List";

}  // namespace

std::optional<std::wstring> DocumentListWindows::ChooseList(const std::wstring& folder, long style,
                                                            const wxString& title, const wxString& name) {
  wxFileDialog dialog(&owner_, title, wxString(folder), name, ListFilter(), style);
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  return dialog.GetPath().ToStdWstring();
}

std::optional<std::wstring> DocumentListWindows::ChooseListToOpen(const std::wstring& folder) {
  return ChooseList(folder, wxFD_OPEN | wxFD_FILE_MUST_EXIST, kOpenTitle, wxEmptyString);
}

std::optional<std::wstring> DocumentListWindows::ChooseListToSave(const std::wstring& folder) {
  std::wstring start = folder;
  for (;;) {
    const std::optional<std::wstring> path =
        ChooseList(start, wxFD_SAVE | wxFD_OVERWRITE_PROMPT, kSaveTitle, WithListExtension(kSuggestedName));
    if (!path) return std::nullopt;
    std::optional<std::wstring> file = ListFileToSave(*path);
    if (!file) {
      // A folder typed with Enter: the dialog opens in it, for the name.
      start = std::filesystem::path(*path).parent_path().wstring();
      continue;
    }
    // The dialog asked before replacing the file it named, not this one.
    std::error_code error;
    if (*file != *path && std::filesystem::exists(std::filesystem::path(*file), error) &&
        messages_.Show(wxString::Format(kReplaceQuestion, wxString(*file)), wxYES_NO | wxICON_QUESTION) != wxYES) {
      start = std::filesystem::path(*file).parent_path().wstring();
      continue;
    }
    return file;
  }
}

SaveAnswer DocumentListWindows::AskToSave(const std::wstring& question) {
  switch (messages_.Show(wxString(question), wxYES_NO | wxCANCEL | wxICON_QUESTION)) {
    case wxYES: return SaveAnswer::kYes;
    case wxNO: return SaveAnswer::kNo;
    default: return SaveAnswer::kCancel;
  }
}

void DocumentListWindows::ShowError(const std::wstring& message) { messages_.Show(wxString(message), wxOK | wxICON_ERROR); }

}  // namespace deskmill::gui
