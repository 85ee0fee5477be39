#pragma once

#include <wx/textctrl.h>

#include "deskmill/src/core/pages/one_step_undo.h"

namespace deskmill::gui {

// A text box with the one-step undo of the desktop's plain edit boxes, which GTK's text
// controls lack: Undo brings back the text from before the last edit, Undo again the
// edit. Text the program puts in leaves nothing to undo.
class UndoableTextCtrl : public wxTextCtrl {
 public:
  UndoableTextCtrl(wxWindow* parent, wxWindowID id, long style = 0);

  bool CanUndo() const override { return undo_.CanUndo(); }
  // The restored text reaches the box's listeners as a change of the user's.
  void Undo() override;
  // A cut or a paste is an edit of its own.
  void Cut() override;
  void Paste() override;

 protected:
  void DoSetValue(const wxString& value, int flags) override;

 private:
  OneStepUndo undo_;
  // The box is given a text by the program or by Undo: its change notice is no edit.
  bool setting_ = false;
};

}  // namespace deskmill::gui
