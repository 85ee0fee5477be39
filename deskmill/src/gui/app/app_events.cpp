/*
 * Turns a private message number and its wParam into one wx command event queued for a handler.
 */
#include "deskmill/src/gui/app/app_events.h"

namespace deskmill::gui {

wxDEFINE_EVENT(EVT_APP_MESSAGE, wxCommandEvent);

void PostAppMessage(wxEvtHandler& target, int message, long wparam) {
  auto* const event = new wxCommandEvent(EVT_APP_MESSAGE, message);  // owned by the queue
  // The wParam is narrowed to int, so a value outside int's range does not arrive unchanged.
  event->SetInt(static_cast<int>(wparam));
  target.QueueEvent(event);
}

}  // namespace deskmill::gui
