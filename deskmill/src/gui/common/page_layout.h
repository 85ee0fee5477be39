#pragma once

#include <wx/textctrl.h>
#include <wx/window.h>

#include <span>

#include "deskmill/src/core/pages/dialog_layout.h"
#include "deskmill/src/core/pages/page_feedback.h"
#include "deskmill/src/gui/app/message_service.h"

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

// Every page keeps its wizard buttons in the same places of its lower right corner,
// "Next >>" outermost and "<< Back" beside it, and they stay in that corner as the page
// grows or shrinks: the pointer finds them where it left them on the page before, and
// Next never comes to rest under Back of the page it leads to.
enum class WizardSlot { kNext, kBack };
inline constexpr int kWizardButtonWidth = 50;
inline constexpr int kWizardButtonHeight = 14;
inline constexpr int kWizardButtonGap = 6;
inline constexpr int kPageSideMargin = 7;
inline constexpr int kPageTopMargin = 4;
inline constexpr int kWizardBottomMargin = 5;
inline constexpr std::uint32_t kWizardButtonAnchors = kAnchorRight | kAnchorBottom;

constexpr DesignedPlace WizardButtonPlace(int control_id, WizardSlot slot, int page_width, int page_height) {
  const int slots_from_right = slot == WizardSlot::kNext ? 0 : 1;
  return {control_id,
          page_width - kPageSideMargin - kWizardButtonWidth - slots_from_right * (kWizardButtonWidth + kWizardButtonGap),
          page_height - kWizardBottomMargin - kWizardButtonHeight, kWizardButtonWidth, kWizardButtonHeight};
}

// Gives `page` its designed size and each control found its place.
void PlaceControls(wxWindow& page, wxSize designed_size, std::span<const DesignedPlace> places);

// Widens and heightens `box` where it is too small to show `widest` (its widest value)
// whole: the toolkit's own measure of a box is taken in its font, which a large font
// may enlarge only once the window shows, and dialog units can cut the digits off.
// `follower` (the unit beside the box) moves along by as much as the box widens.
void FitBoxToText(wxTextCtrl& box, const wxString& widest, wxWindow& follower);

// Heightens `control` (a box or a list) to the height the toolkit now asks for its text,
// where it is lower.
void FitHeightToText(wxWindow& control);

// A page's refusal as a message box of the service.
void ShowPageMessage(MessageService& messages, const PageMessage& message);

// Gives the control of `page` the focus once the current event is over.
void FocusControlLater(wxWindow& page, int control_id);

// Asks the main frame of `page` for a command (a toolkit id), as its menu would.
void PostFrameCommand(wxWindow& page, int command_id);

}  // namespace deskmill::gui
