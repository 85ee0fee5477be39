#include "deskmill/src/gui/common/page_scroller.h"

namespace deskmill::gui {

PageScroller::PageScroller(wxWindow* parent) : wxScrolledWindow(parent, wxID_ANY) {
  // A line of the user's font at a time.
  SetScrollRate(GetCharWidth(), GetCharHeight());
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    FitPage();
    event.Skip();
  });
}

void PageScroller::Hold(wxWindow& page, wxSize designed) {
  page_ = &page;
  designed_ = designed;
  FitPage();
}

void PageScroller::FitPage() {
  if (page_ == nullptr) return;
  wxSize size = GetClientSize();
  size.IncTo(designed_);
  SetVirtualSize(size);
  // The page's origin moves with the scrolled area.
  page_->SetSize(wxRect(CalcScrolledPosition(wxPoint(0, 0)), size));
}

}  // namespace deskmill::gui
