// numbrell: the desktop program.
#include <wx/app.h>

#include "deskmill/src/gui/main_frame.h"

namespace {

class NumbrellApp : public wxApp {
 public:
  bool OnInit() override {
    auto* const frame = new deskmill::gui::MainFrame();  // owned by wx once shown
    frame->Show();
    return true;
  }
};

}  // namespace

wxIMPLEMENT_APP(NumbrellApp);
