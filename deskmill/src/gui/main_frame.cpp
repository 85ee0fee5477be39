/*
 * Creates the parentless top-level "Numbrell" window at 800 by 600.
 */
#include "deskmill/src/gui/main_frame.h"

namespace deskmill::gui {

MainFrame::MainFrame() : wxFrame(nullptr, wxID_ANY, "Numbrell", wxDefaultPosition, wxSize(800, 600)) {}

}  // namespace deskmill::gui
