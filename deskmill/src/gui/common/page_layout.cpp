#include "deskmill/src/gui/common/page_layout.h"

#include <wx/msgdlg.h>

#include <algorithm>

namespace deskmill::gui {

void PlaceControls(wxWindow& page, wxSize designed_size, std::span<const DesignedPlace> places) {
  page.SetClientSize(page.ConvertDialogToPixels(designed_size));
  for (const DesignedPlace& place : places) {
    wxWindow* const control = page.FindWindow(place.control_id);
    if (control == nullptr) continue;
    const wxPoint position = page.ConvertDialogToPixels(wxPoint(place.x, place.y));
    wxSize size = page.ConvertDialogToPixels(wxSize(place.width, place.height));
    if (place.height == 0) size.y = control->GetBestSize().y;
    control->SetSize(wxRect(position, size));
  }
}

void FitBoxToText(wxTextCtrl& box, const wxString& widest, wxWindow& follower) {
  const wxSize text = box.GetTextExtent(widest);
  const wxSize present = box.GetSize();
  const int extra = std::max(box.GetSizeFromTextSize(text.x).x - present.x, 0);
  // A box lower than its text and a quarter of it for room cuts the digits: it takes
  // that height, or more where the toolkit asks. (Once a box has been drawn the toolkit
  // asks for more the taller it is: a box that shows its text is left as it is.)
  const int height = std::max(present.y, text.y * 5 / 4);
  box.SetSize(present.x + extra, height);
  if (height > present.y) FitHeightToText(box);
  follower.Move(follower.GetPosition().x + extra, follower.GetPosition().y);
}

void FitHeightToText(wxWindow& control) {
  // Lower than the toolkit asks, the control cuts its text: it takes that height.
  control.InvalidateBestSize();
  const wxSize present = control.GetSize();
  if (const int asked = control.GetBestSize().y; asked > present.y) control.SetSize(present.x, asked);
}

void ShowPageMessage(MessageService& messages, const PageMessage& message) {
  long style = wxOK;
  if (message.icon == MessageIcon::kWarning) style |= wxICON_WARNING;
  messages.ShowCaptioned(wxString(message.text), message.caption.empty() ? wxString("Numbrell") : wxString(message.caption),
                         style);
}

void FocusControlLater(wxWindow& page, int control_id) {
  page.CallAfter([&page, control_id] {
    if (wxWindow* const control = page.FindWindow(control_id)) control->SetFocus();
  });
}

void PostFrameCommand(wxWindow& page, int command_id) {
  if (wxWindow* const frame = wxGetTopLevelParent(&page)) wxQueueEvent(frame, new wxCommandEvent(wxEVT_MENU, command_id));
}

}  // namespace deskmill::gui
