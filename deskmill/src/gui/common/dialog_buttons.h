#pragma once

#include <wx/sizer.h>
#include <wx/string.h>
#include <wx/window.h>

namespace deskmill::gui {

// A dialog's row of its OK button, captioned `ok_caption`, and Cancel, in the order the
// desktop puts them. OK is the default button, so Enter accepts whatever control has the
// focus; without one GTK hands Enter to the focused control, which for a check box flips
// it instead.
// With kHelp a Help button stands beside them, and F1 presses it: both send wxID_HELP.
enum class HelpButton { kNone, kHelp };
wxStdDialogButtonSizer* OkCancelButtons(wxWindow& dialog, const wxString& ok_caption,
                                        HelpButton help = HelpButton::kNone);

}  // namespace deskmill::gui
