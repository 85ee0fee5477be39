#pragma once

#include <wx/button.h>
#include <wx/timer.h>

#include "deskmill/src/core/pages/repeat_timing.h"

namespace deskmill::gui {

// A push button that gives its command at the press and repeats it while it is held
// with the mouse, at the keyboard's delay and repeat rate, until it is released or the
// pointer leaves it. The release gives no further command; the keyboard presses it as
// any button.
class CRepeatButton : public wxButton {
 public:
  CRepeatButton(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size);

 private:
  void OnPress(wxMouseEvent& event);
  void OnRelease(wxMouseEvent& event);
  void OnTimer(wxTimerEvent& event);
  void OnClicked(wxCommandEvent& event);
  void StopRepeating();
  void PostCommand();

  RepeatTiming timing_{kUsualKeyboardDelay, kUsualKeyboardSpeed};
  wxTimer timer_;
  // The toolkit's own click at the end of a mouse press, already given as the press.
  bool swallow_click_ = false;
};

}  // namespace deskmill::gui
