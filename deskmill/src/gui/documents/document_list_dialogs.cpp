#include "deskmill/src/gui/documents/document_list_dialogs.h"

#include <wx/filedlg.h>

#include "deskmill/src/core/app/string_table.h"

namespace deskmill::gui {
namespace {

// The filter's text ends in "||"; the toolkit would take that for one more, empty, filter.
wxString ListFilter() {
  std::wstring filter(LoadString(StringId::DocumentListFilter));
  while (filter.ends_with(L'|')) filter.pop_back();
  return wxString(filter);
}

}  // namespace

std::optional<std::wstring> DocumentListWindows::ChooseList(const std::wstring& folder, long style) {
  wxFileDialog dialog(&owner_, wxFileSelectorPromptStr, wxString(folder), wxEmptyString, ListFilter(), style);
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  return dialog.GetPath().ToStdWstring();
}

std::optional<std::wstring> DocumentListWindows::ChooseListToOpen(const std::wstring& folder) {
  return ChooseList(folder, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
}

std::optional<std::wstring> DocumentListWindows::ChooseListToSave(const std::wstring& folder) {
  std::optional<std::wstring> path = ChooseList(folder, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (path) path = WithListExtension(*path);
  return path;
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
