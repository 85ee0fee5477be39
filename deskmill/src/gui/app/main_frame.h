#pragma once

#include <wx/frame.h>
#include <wx/timer.h>

#include <functional>

#include "deskmill/src/gui/app/child_view.h"

namespace deskmill::gui {

// The main window: the menu, the accelerators, its placement kept in the settings store,
// and the close chain, whose last step stops the instance watcher.
class CMainFrame : public wxFrame {
 public:
  CMainFrame(const CChildView::Services& services, std::function<void()> stop_instance_watcher);

  CChildView& view() { return *view_; }

 private:
  void BuildMenu();
  void OnClose(wxCloseEvent& event);
  void OnAppMessage(wxCommandEvent& event);
  void StopWatcherAndClose();
  void SavePlacement();

  const CChildView::Services services_;
  std::function<void()> stop_instance_watcher_;
  CChildView* view_ = nullptr;
  bool closing_ = false;
  // Tries the last step again while a modal dialog's loop runs.
  wxTimer close_retry_;
};

}  // namespace deskmill::gui
