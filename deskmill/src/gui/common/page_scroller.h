#pragma once

#include <wx/scrolwin.h>

namespace deskmill::gui {

// Holds one wizard page in the window's tabs. The page never gets less than the size it
// was designed at: below that its controls would overlap one another. Where the window
// is smaller, as with a large font on a small screen, the page scrolls instead of lying
// beyond the window's edge, and a control that gets the keyboard is scrolled into view.
class PageScroller : public wxScrolledWindow {
 public:
  explicit PageScroller(wxWindow* parent);

  // The page, made with this scroller as its parent, and the least size it is given.
  void Hold(wxWindow& page, wxSize designed);

 private:
  void FitPage();

  wxWindow* page_ = nullptr;
  wxSize designed_;
};

}  // namespace deskmill::gui
