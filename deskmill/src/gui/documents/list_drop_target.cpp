#include "deskmill/src/gui/documents/list_drop_target.h"

#include <wx/utils.h>

#include <algorithm>

#include "deskmill/src/core/documents/document_transfer.h"
#include "deskmill/src/gui/documents/file_list_data.h"

namespace deskmill::gui {
namespace {

constexpr int kScrollMilliseconds = 100;

wxRect ScreenRectOf(const wxListCtrl& list) {
  return wxRect(list.ClientToScreen(wxPoint(0, 0)), list.GetClientSize());
}

}  // namespace

ListDropTarget::ListDropTarget(DocumentTransferSite& site) : wxDropTarget(new FileListData), site_(site) {
  scroll_timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnScrollTimer(); });
}

wxDragResult ListDropTarget::OnEnter(wxCoord x, wxCoord y, wxDragResult suggested) {
  return OnDragOver(x, y, suggested);
}

wxDragResult ListDropTarget::OnDragOver(wxCoord x, wxCoord y, wxDragResult suggested) {
  site_.SetDropHighlight(std::nullopt);
  // The base answers none when the data holds no file list.
  if (wxDropTarget::OnDragOver(x, y, suggested) == wxDragNone) return wxDragNone;
  const wxPoint point = site_.PageWindow().ClientToScreen(wxPoint(x, y));
  switch (PlaceOf(point)) {
    case Place::kBeside: return wxDragNone;
    case Place::kAboveOrBelow:
      if (!scroll_timer_.IsRunning()) scroll_timer_.Start(kScrollMilliseconds);
      return wxDragNone;
    case Place::kOver: site_.SetDropHighlight(RowAt(point)); return wxDragCopy;
  }
  return wxDragNone;
}

// The toolkit reports a leave also where the page refuses a drop, above and below the
// list, so the scroll goes on until its timer sees the drag end or leave the page.
void ListDropTarget::OnLeave() { site_.SetDropHighlight(std::nullopt); }

bool ListDropTarget::OnDrop(wxCoord x, wxCoord y) {
  EndDrag();
  return PlaceOf(site_.PageWindow().ClientToScreen(wxPoint(x, y))) == Place::kOver;
}

wxDragResult ListDropTarget::OnData(wxCoord x, wxCoord y, wxDragResult) {
  if (!GetData()) return wxDragNone;
  const FileListPaths files = static_cast<FileListData*>(GetDataObject())->Received();
  if (files.paths.empty() && files.refused.empty()) return wxDragNone;
  const wxPoint point = site_.PageWindow().ClientToScreen(wxPoint(x, y));
  site_.BringInDocuments(files, InsertPositionAt(RowAt(point)));
  return files.paths.empty() ? wxDragNone : wxDragCopy;
}

ListDropTarget::Place ListDropTarget::PlaceOf(const wxPoint& screen_point) const {
  const wxRect list = ScreenRectOf(site_.DocumentListControl());
  if (screen_point.x < list.GetLeft() || screen_point.x > list.GetRight()) return Place::kBeside;
  if (screen_point.y < list.GetTop() || screen_point.y > list.GetBottom()) return Place::kAboveOrBelow;
  return Place::kOver;
}

// Any column of a row counts; the rows are searched where the list shows them.
std::optional<std::size_t> ListDropTarget::RowAt(const wxPoint& screen_point) const {
  wxListCtrl& list = site_.DocumentListControl();
  const wxPoint point = list.ScreenToClient(screen_point);
  const long count = list.GetItemCount();
  const long last_shown = std::min(count, list.GetTopItem() + list.GetCountPerPage() + 2);
  for (long row = std::max(0L, list.GetTopItem()); row < last_shown; ++row) {
    wxRect rect;
    if (list.GetItemRect(row, rect) && point.y >= rect.GetTop() && point.y <= rect.GetBottom())
      return static_cast<std::size_t>(row);
  }
  return std::nullopt;
}

void ListDropTarget::EndDrag() {
  site_.SetDropHighlight(std::nullopt);
  scroll_timer_.Stop();
}

// Scrolls by how far the pointer is above or below the list; nothing while it is back
// over the list.
void ListDropTarget::OnScrollTimer() {
  const wxMouseState mouse = wxGetMouseState();
  const wxPoint pointer = mouse.GetPosition();
  if (!mouse.LeftIsDown() || !site_.PageWindow().GetScreenRect().Contains(pointer)) {
    scroll_timer_.Stop();
    return;
  }
  wxListCtrl& list = site_.DocumentListControl();
  const wxRect rect = ScreenRectOf(list);
  int distance = 0;
  if (pointer.y < rect.GetTop())
    distance = pointer.y - rect.GetTop();
  else if (pointer.y > rect.GetBottom())
    distance = pointer.y - rect.GetBottom();
  if (distance != 0) list.ScrollList(0, distance);
}

}  // namespace deskmill::gui
