#pragma once

#include <wx/dialog.h>
#include <wx/sizer.h>

namespace deskmill::gui {

// A dialog's row of OK (captioned `ok_caption`) and Cancel. OK is the default button, so
// Enter accepts whatever control has the focus; without one GTK hands Enter to the
// focused control, which for a check box flips it instead.
wxStdDialogButtonSizer* OkCancelButtons(wxDialog& dialog, const wxString& ok_caption);

}  // namespace deskmill::gui
