#pragma once

#include <wx/app.h>
#include <wx/timer.h>

namespace deskmill::gui {

class NumbrellApp : public wxApp {
 public:
  NumbrellApp();
  bool OnInit() override;

 private:
  // Looks for a termination signal noted by its handler, which may do no more than note it.
  wxTimer signal_check_;
};

}  // namespace deskmill::gui
