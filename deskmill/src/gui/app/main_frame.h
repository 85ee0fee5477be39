#pragma once

#include <wx/frame.h>
#include <wx/timer.h>

#include <functional>
#include <optional>

#include "deskmill/src/core/storage/window_placement.h"
#include "deskmill/src/gui/app/child_view.h"

namespace deskmill::gui {

// The main window: the menu, the accelerators, its placement kept in the settings store,
// and the close chain, whose last step stops the instance watcher.
class CMainFrame : public wxFrame {
 public:
  CMainFrame(const CChildView::Services& services, std::function<void()> stop_instance_watcher);

  CChildView& view() { return *view_; }
  // The session ends: the program closes as at Exit, without a question nobody can answer.
  void CloseAtSessionEnd();

 private:
  void BuildMenu();
  void OnClose(wxCloseEvent& event);
  void OnMove(wxMoveEvent& event);
  void OnSize(wxSizeEvent& event);
  // Takes the room of a window manager's frame that the toolkit learns of only once the
  // window shows from the window's content, not on top of it.
  void KeepSizeAsFrameArrives();
  // The window's area inside the window manager's frame: its content and its menu bar.
  wxSize InsideFrame() const;
  // Asks again for the size the window opens at while the window manager places it.
  void KeepOpeningSizeUntilPlaced();
  void LogPlacement();
  void OnAppMessage(wxCommandEvent& event);
  void StopWatcherAndClose();
  void SavePlacement();
  // Gives the window the place and size it opens at.
  void ApplyOpeningPlacement();
  // The smallest size the window may take on a display whose client area is `area`.
  wxSize MinimumSize(const Placement& area);
  // Once the window shows, the toolkit measures a large font as it draws it: the pages,
  // and with them the window, may need more room than they were given.
  void FitToFont();

  const CChildView::Services services_;
  std::function<void()> stop_instance_watcher_;
  CChildView* view_ = nullptr;
  bool closing_ = false;
  bool session_ending_ = false;
  // Where the window opens.
  Placement opening_;
  bool shown_ = false;
  // Until the window is first active: the window manager has had its say by then, and
  // what comes after is the user's.
  bool placing_ = true;
  // Whether the window manager's own choice of place has been undone.
  bool put_back_ = false;
  // Whether the window is being given the place and size it opens at: the toolkit reports
  // that size before the window manager has granted it.
  bool asking_opening_ = false;
  // Whether the window manager has yet to answer a size the window asked for as it opens.
  bool opening_asked_ = false;
  // The last size the window manager gave that was asked back, and how often it was.
  static constexpr int kAsksBackOfOneSize = 2;
  std::optional<wxSize> asked_back_;
  int asks_back_of_size_ = 0;
  // The menu bar's height, measured as it is hidden for the window's first show (the
  // toolkit's measure of a menu bar is no height at all).
  int menu_bar_height_ = 0;
  // The area inside the window manager's frame and the frame as the toolkit last reported
  // them.
  wxSize content_;
  wxSize frame_;
  // The size the window keeps while the toolkit catches up with a late frame, and the
  // content the toolkit reports until it has.
  struct LateFrame {
    wxSize kept_size;
    wxSize stale_content;
  };
  std::optional<LateFrame> late_frame_;
  // Whether the window is being given the size it keeps: the toolkit reports that size
  // before the window has it.
  bool resizing_ = false;
  // Tries the last step again while a modal dialog's loop runs.
  wxTimer close_retry_;
};

}  // namespace deskmill::gui
