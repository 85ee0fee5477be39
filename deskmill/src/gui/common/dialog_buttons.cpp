/*
 * Builds a dialog's OK and Cancel row, with OK as the default button. With kHelp it also adds a
 * Help button and routes F1 to it: an accelerator table maps the key to a menu event, and that
 * event is re-sent as the button's click.
 */
#include "deskmill/src/gui/common/dialog_buttons.h"

#include <wx/accel.h>
#include <wx/button.h>

namespace deskmill::gui {

wxStdDialogButtonSizer* OkCancelButtons(wxWindow& dialog, const wxString& ok_caption, HelpButton help) {
  auto* const buttons = new wxStdDialogButtonSizer();
  auto* const ok = new wxButton(&dialog, wxID_OK, ok_caption);
  ok->SetDefault();
  buttons->AddButton(ok);
  buttons->AddButton(new wxButton(&dialog, wxID_CANCEL, "Cancel"));
  if (help == HelpButton::kHelp) {
    buttons->AddButton(new wxButton(&dialog, wxID_HELP, "&Help"));
    const wxAcceleratorEntry f1(wxACCEL_NORMAL, WXK_F1, wxID_HELP);
    // This replaces any accelerator table the dialog had before, so F1 is the only accelerator it
    // keeps.
    dialog.SetAcceleratorTable(wxAcceleratorTable(1, &f1));
    // The key arrives as a menu command; it goes on as the button's click.
    dialog.Bind(wxEVT_MENU, [&dialog](wxCommandEvent&) {
      wxCommandEvent click(wxEVT_BUTTON, wxID_HELP);
      click.SetEventObject(&dialog);
      dialog.ProcessWindowEvent(click);
    }, wxID_HELP);
  }
  buttons->Realize();
  return buttons;
}

}  // namespace deskmill::gui
