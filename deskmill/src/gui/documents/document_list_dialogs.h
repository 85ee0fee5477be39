#pragma once

#include <wx/window.h>

#include "deskmill/src/core/pages/document_list_files.h"
#include "deskmill/src/gui/app/message_service.h"

namespace deskmill::gui {

// The file dialogs of the document lists, owned by the main view, and their questions
// and failures through the program's message service.
class DocumentListWindows : public DocumentListDialogs {
 public:
  DocumentListWindows(wxWindow& owner, MessageService& messages) : owner_(owner), messages_(messages) {}

  std::optional<std::wstring> ChooseListToOpen(const std::wstring& folder) override;
  std::optional<std::wstring> ChooseListToSave(const std::wstring& folder) override;
  SaveAnswer AskToSave(const std::wstring& question) override;
  void ShowError(const std::wstring& message) override;

 private:
  std::optional<std::wstring> ChooseList(const std::wstring& folder, long style, const wxString& title,
                                         const wxString& name);

  wxWindow& owner_;
  MessageService& messages_;
};

}  // namespace deskmill::gui
