/*
 * Turns a held mouse press into a stream of button commands. OnPress asks RepeatTiming whether the
 * press starts a repeat. If it does, OnPress posts the first command at once and starts the timer
 * with the delay the timing returned. OnTimer passes the timing whether the pointer is still over
 * the client area, and the timing decides whether to stop, restart at a new period or post again.
 * A release or the pointer leaving ends the repeat, and swallow_click_ drops the toolkit's own
 * click that would otherwise repeat the command posted at the press.
 */
#include "deskmill/src/gui/pages/repeat_button.h"

namespace deskmill::gui {

CRepeatButton::CRepeatButton(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size)
    : wxButton(parent, id, wxEmptyString, position, size), timer_(this) {
  Bind(wxEVT_LEFT_DOWN, &CRepeatButton::OnPress, this);
  Bind(wxEVT_LEFT_DCLICK, &CRepeatButton::OnPress, this);
  Bind(wxEVT_LEFT_UP, &CRepeatButton::OnRelease, this);
  Bind(wxEVT_LEAVE_WINDOW, &CRepeatButton::OnRelease, this);
  Bind(wxEVT_TIMER, &CRepeatButton::OnTimer, this);
  Bind(wxEVT_BUTTON, &CRepeatButton::OnClicked, this);
}

void CRepeatButton::OnPress(wxMouseEvent& event) {
  // The toolkit still sees the press, so the button shows pushed.
  event.Skip();
  // An empty result means this press starts no repeat; the press then goes on as a plain click,
  // since swallow_click_ stays false.
  const std::optional<RepeatTiming::Milliseconds> first = timing_.Press();
  if (!first) return;
  swallow_click_ = true;
  PostCommand();
  timer_.Start(static_cast<int>(first->count()));
}

void CRepeatButton::OnRelease(wxMouseEvent& event) {
  event.Skip();
  StopRepeating();
  // The toolkit's click, if the release makes one, comes before this call.
  CallAfter([this] { swallow_click_ = false; });
}

void CRepeatButton::OnTimer(wxTimerEvent&) {
  const wxPoint pointer = ScreenToClient(wxGetMousePosition());
  const RepeatTiming::Tick tick = timing_.OnTimer(GetClientRect().Contains(pointer));
  if (tick.stop) timer_.Stop();
  if (tick.restart_with) timer_.Start(static_cast<int>(tick.restart_with->count()));
  if (tick.post_command) PostCommand();
}

void CRepeatButton::OnClicked(wxCommandEvent& event) {
  // The press already posted this command, so the click is dropped by not calling Skip; a keyboard
  // press never sets the flag and reaches the parent as usual.
  if (swallow_click_) {
    swallow_click_ = false;
    return;
  }
  event.Skip();
}

void CRepeatButton::StopRepeating() {
  timing_.Release();
  timer_.Stop();
}

void CRepeatButton::PostCommand() {
  // Queued on the parent's handler, not processed here, so the command runs after the current
  // mouse or timer event has returned.
  wxCommandEvent command(wxEVT_BUTTON, GetId());
  command.SetEventObject(this);
  GetParent()->GetEventHandler()->AddPendingEvent(command);
}

}  // namespace deskmill::gui
