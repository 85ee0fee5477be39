/*
 * Shows the file dialogs and message boxes through which document lists are opened and saved. It
 * maps their outcomes to optional paths and SaveAnswer values. Both file dialogs share ChooseList
 * and the trimmed list filter, and a cancelled dialog gives no path.
 */
#include "deskmill/src/gui/document_list_dialogs.h"

#include <wx/filedlg.h>

#include "deskmill/src/core/string_table.h"

namespace deskmill::gui {
namespace {

// The filter's text ends in "||"; the toolkit would take that for one more, empty, filter.
wxString ListFilter() {
  std::wstring filter(LoadString(StringId::DocumentListFilter));
  while (filter.ends_with(L'|')) filter.pop_back();
  return wxString(filter);
}

}  // namespace

std::optional<std::wstring> DocumentListWindows::ChooseList(long style) {
  wxFileDialog dialog(&owner_, wxFileSelectorPromptStr, wxEmptyString, wxEmptyString, ListFilter(), style);
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  return dialog.GetPath().ToStdWstring();
}

std::optional<std::wstring> DocumentListWindows::ChooseListToOpen() {
  return ChooseList(wxFD_OPEN | wxFD_FILE_MUST_EXIST);
}

std::optional<std::wstring> DocumentListWindows::ChooseListToSave() {
  std::optional<std::wstring> path = ChooseList(wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  // The path is returned as WithListExtension makes it, not exactly as the dialog gave it.
  if (path) path = WithListExtension(*path);
  return path;
}

SaveAnswer DocumentListWindows::AskToSave(const std::wstring& question) {
  switch (messages_.Show(wxString(question), wxYES_NO | wxCANCEL | wxICON_QUESTION)) {
    case wxYES: return SaveAnswer::kYes;
    case wxNO: return SaveAnswer::kNo;
    // Any other result, such as closing the box, counts as Cancel.
    default: return SaveAnswer::kCancel;
  }
}

void DocumentListWindows::ShowError(const std::wstring& message) { messages_.Show(wxString(message), wxOK | wxICON_ERROR); }

}  // namespace deskmill::gui
