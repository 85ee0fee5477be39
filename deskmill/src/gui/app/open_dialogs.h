#pragma once

#include <wx/modalhook.h>

namespace deskmill::gui {

// Counts the modal dialogs and message boxes that are open, as the toolkit tells of
// each one it shows and closes, for as long as this object lives.
class OpenDialogs : private wxModalDialogHook {
 public:
  OpenDialogs() { Register(); }

  bool any() const { return open_ > 0; }

 private:
  int Enter(wxDialog* /*dialog*/) override {
    ++open_;
    return wxID_NONE;
  }
  void Exit(wxDialog* /*dialog*/) override { --open_; }

  int open_ = 0;
};

}  // namespace deskmill::gui
