#pragma once

#include <wx/sizer.h>
#include <wx/string.h>
#include <wx/window.h>

namespace deskmill::gui {

// A dialog's row of its OK button, captioned `ok_caption`, and Cancel, in the order the
// desktop puts them.
wxStdDialogButtonSizer* OkCancelButtons(wxWindow& dialog, const wxString& ok_caption);

}  // namespace deskmill::gui
