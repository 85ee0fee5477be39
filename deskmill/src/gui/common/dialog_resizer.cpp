/*
 * Lays a page's controls out again whenever the page changes size. Attach measures each control
 * named by a rule against the page's client area once. Apply runs on each size event and places
 * every stored entry against the new client area with LayoutControl. Controls are looked up by id
 * each time, so one that has gone is skipped.
 */
#include "deskmill/src/gui/common/dialog_resizer.h"

namespace deskmill::gui {
namespace {

// The page's area with its own origin: controls are placed in it.
Edges PageEdges(const wxWindow& page) {
  const wxSize size = page.GetClientSize();
  return {0, 0, size.x, size.y};
}

Edges ControlEdges(const wxWindow& control) {
  const wxRect rect = control.GetRect();
  return {rect.x, rect.y, rect.x + rect.width, rect.y + rect.height};
}

}  // namespace

void DialogResizer::Attach(wxWindow& page, std::span<const ResizeRule> rules) {
  // The size handler is bound only on the first Attach; a later call only retargets page_ and
  // remeasures, so Apply never runs twice per event.
  if (page_ == nullptr) {
    page.Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
      Apply();
      event.Skip();
    });
  }
  page_ = &page;
  entries_.clear();
  const Edges page_edges = PageEdges(page);
  for (const ResizeRule& rule : rules) {
    if (const wxWindow* control = page.FindWindow(rule.control_id))
      entries_.push_back(MeasureControl(rule.control_id, rule.flags, page_edges, ControlEdges(*control)));
  }
}

void DialogResizer::Apply() const {
  if (page_ == nullptr) return;
  const Edges page_edges = PageEdges(*page_);
  for (const ResizeEntry& entry : entries_) {
    wxWindow* const control = page_->FindWindow(entry.control_id);
    if (control == nullptr) continue;
    const Edges laid = LayoutControl(entry, page_edges, ControlEdges(*control));
    control->SetSize(laid.left, laid.top, laid.width(), laid.height());
    control->Refresh();
  }
}

}  // namespace deskmill::gui
