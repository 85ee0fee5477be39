/*
 * Implements a virtual report list that gets each cell's text from a callback. While it has no
 * rows, it paints a word-wrapped, centred hint over its item window, and it colours one row as the
 * drop target. The constructor hooks the paint of the control's first child window. OnPaintItems
 * then either draws the hint there or passes the paint on. SetHintText and SetDropHighlight change
 * state and repaint only what they affect.
 */
#include "deskmill/src/gui/documents/list_control_with_tip.h"

#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/tokenzr.h>

namespace deskmill::gui {
namespace {

// The text broken at blanks into lines no wider than `width`, for centred drawing.
wxString WrappedText(const wxDC& dc, const wxString& text, int width) {
  wxString wrapped;
  wxString line;
  for (const wxString& word : wxStringTokenize(text, " ", wxTOKEN_STRTOK)) {
    const wxString longer = line.empty() ? word : line + " " + word;
    // The first word of a line is kept even when it alone is wider than width, so a long word is
    // neither split nor dropped; with width 100 and "aa bb" measuring 120, the result is "aa\nbb".
    if (!line.empty() && dc.GetTextExtent(longer).x > width) {
      wrapped += line + "\n";
      line = word;
    } else {
      line = longer;
    }
  }
  return wrapped + line;
}

}  // namespace

CListControlWithTip::CListControlWithTip(wxWindow* parent, wxWindowID id, const wxPoint& position,
                                         const wxSize& size, CellText cell_text)
    : wxListCtrl(parent, id, position, size, wxLC_REPORT | wxLC_VIRTUAL | wxBORDER_THEME),
      cell_text_(std::move(cell_text)) {
  // The generic list creates its item window first, before the header.
  if (!GetChildren().IsEmpty()) items_ = GetChildren().GetFirst()->GetData();
  // Without an item window no paint handler is bound, so the hint never shows and RowsWidth falls
  // back to the whole client width.
  if (items_ != nullptr) items_->Bind(wxEVT_PAINT, &CListControlWithTip::OnPaintItems, this);
}

void CListControlWithTip::SetHintText(const wxString& text) {
  hint_text_ = text;
  if (items_ != nullptr) items_->Refresh();
}

wxString CListControlWithTip::OnGetItemText(long item, long column) const { return cell_text_(item, column); }

int CListControlWithTip::RowsWidth() const {
  return (items_ != nullptr ? items_->GetClientSize() : GetClientSize()).x;
}

void CListControlWithTip::SetDropHighlight(long row) {
  if (row == drop_highlight_) return;
  const long before = drop_highlight_;
  drop_highlight_ = row;
  // The old and new rows are each repainted only if in range, so -1 or a row past a shrunk list is
  // skipped.
  if (before >= 0 && before < GetItemCount()) RefreshItem(before);
  if (row >= 0 && row < GetItemCount()) RefreshItem(row);
}

wxItemAttr* CListControlWithTip::OnGetItemAttr(long item) const {
  if (item != drop_highlight_) return nullptr;
  // System colours are read again on every call.
  drop_highlight_attr_.SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT));
  drop_highlight_attr_.SetTextColour(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT));
  return &drop_highlight_attr_;
}

void CListControlWithTip::OnPaintItems(wxPaintEvent& event) {
  const bool was_showing = showing_hint_;
  showing_hint_ = GetItemCount() == 0;
  // The hint's place is drawn anew when rows come or go.
  if (was_showing != showing_hint_) items_->Refresh();
  if (!showing_hint_ || hint_text_.empty()) {
    event.Skip();
    return;
  }
  wxPaintDC dc(items_);
  const wxRect area(items_->GetClientSize());
  dc.SetBackground(wxBrush(GetBackgroundColour()));
  dc.Clear();
  dc.SetFont(GetFont());
  dc.SetTextForeground(GetForegroundColour());
  dc.DrawLabel(WrappedText(dc, hint_text_, area.width), area, wxALIGN_CENTER);
}

}  // namespace deskmill::gui
