#include "deskmill/src/gui/common/page_layout.h"

#include <wx/msgdlg.h>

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
