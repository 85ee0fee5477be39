/*
 * Gives a text box one-step undo by feeding its changes to a OneStepUndo. User edits are recorded
 * as they happen. Focus loss, a cut or a paste closes the current edit. Text set by the program
 * resets the record, and the setting_ flag keeps that change, or one made by Undo, from being
 * recorded as an edit.
 */
#include "deskmill/src/gui/common/undoable_text_ctrl.h"

namespace deskmill::gui {

UndoableTextCtrl::UndoableTextCtrl(wxWindow* parent, wxWindowID id, long style)
    : wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, style) {
  Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
    if (!setting_) undo_.Changed(GetValue().ToStdWstring());
    event.Skip();
  });
  Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
    undo_.EndEdit();
    event.Skip();
  });
}

void UndoableTextCtrl::DoSetValue(const wxString& value, int flags) {
  setting_ = true;
  wxTextCtrl::DoSetValue(value, flags);
  setting_ = false;
  undo_.Reset(GetValue().ToStdWstring());
}

void UndoableTextCtrl::Undo() {
  const std::optional<std::wstring> restored = undo_.Undo();
  if (!restored) return;
  setting_ = true;
  wxTextCtrl::DoSetValue(wxString(*restored), SetValue_SendEvent);
  setting_ = false;
  // The caret goes to the end of the restored text.
  SetInsertionPointEnd();
}

void UndoableTextCtrl::Cut() {
  undo_.EndEdit();
  wxTextCtrl::Cut();
}

void UndoableTextCtrl::Paste() {
  undo_.EndEdit();
  wxTextCtrl::Paste();
}

}  // namespace deskmill::gui
