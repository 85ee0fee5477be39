#pragma once

#include <wx/window.h>

#include <span>

#include "deskmill/src/core/page_feedback.h"
#include "deskmill/src/gui/message_service.h"

namespace deskmill::gui {

// A control's place in a page designed in dialog units (a quarter of the average
// character width across, an eighth of the character height down), so that the page
// follows the user's font. A height of 0 keeps the control's own.
struct DesignedPlace {
  int control_id;
  int x;
  int y;
  int width;
  int height;
};

// Gives `page` its designed size and each control found its place.
void PlaceControls(wxWindow& page, wxSize designed_size, std::span<const DesignedPlace> places);

// A page's refusal as a message box of the service.
void ShowPageMessage(MessageService& messages, const PageMessage& message);

// Gives the control of `page` the focus once the current event is over.
void FocusControlLater(wxWindow& page, int control_id);

// Asks the main frame of `page` for a command (a toolkit id), as its menu would.
void PostFrameCommand(wxWindow& page, int command_id);

}  // namespace deskmill::gui
