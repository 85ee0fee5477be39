#pragma once

#include <wx/dnd.h>
#include <wx/timer.h>

#include <optional>

#include "deskmill/src/gui/documents/document_transfer_site.h"

namespace deskmill::gui {

// Takes file lists dropped on the Documents page. Over the list the row under the
// cursor is marked and a drop goes before it (below the last row: appended); held above
// or below the list the cursor scrolls it, and a drop there adds nothing.
class ListDropTarget : public wxDropTarget {
 public:
  explicit ListDropTarget(DocumentTransferSite& site);

  wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult suggested) override;
  wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult suggested) override;
  void OnLeave() override;
  bool OnDrop(wxCoord x, wxCoord y) override;
  wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult) override;

 private:
  // Where a point of the page lies against the list.
  enum class Place { kBeside, kAboveOrBelow, kOver };
  Place PlaceOf(const wxPoint& screen_point) const;
  std::optional<std::size_t> RowAt(const wxPoint& screen_point) const;
  void EndDrag();
  void OnScrollTimer();

  DocumentTransferSite& site_;
  wxTimer scroll_timer_;
};

}  // namespace deskmill::gui
