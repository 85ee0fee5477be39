/*
 * Declares the application's top-level frame, which has only a default constructor.
 */
#pragma once

#include <wx/frame.h>

namespace deskmill::gui {

class MainFrame : public wxFrame {
 public:
  MainFrame();
};

}  // namespace deskmill::gui
