/*
 * Builds a dialog's OK and Cancel button row with the given OK caption, ordered by the standard
 * button sizer.
 */
#include "deskmill/src/gui/dialog_buttons.h"

#include <wx/button.h>

namespace deskmill::gui {

wxStdDialogButtonSizer* OkCancelButtons(wxWindow& dialog, const wxString& ok_caption) {
  auto* const buttons = new wxStdDialogButtonSizer();
  buttons->AddButton(new wxButton(&dialog, wxID_OK, ok_caption));
  buttons->AddButton(new wxButton(&dialog, wxID_CANCEL, "Cancel"));
  buttons->Realize();
  return buttons;
}

}  // namespace deskmill::gui
