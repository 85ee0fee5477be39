#pragma once

#include <wx/event.h>

// The private window messages as one wx event type whose id is the message number
// (kFocusCurrentPage and the others of app_messages.h) and whose int is the wParam.
namespace deskmill::gui {

wxDECLARE_EVENT(EVT_APP_MESSAGE, wxCommandEvent);

// Queues the message for `target`; safe from any thread.
void PostAppMessage(wxEvtHandler& target, int message, long wparam = 0);

}  // namespace deskmill::gui
