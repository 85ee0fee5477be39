#pragma once

#include <wx/listctrl.h>

#include <functional>

namespace deskmill::gui {

// A report list that asks its owner for the text of each visible cell (so that tens of
// thousands of rows cost nothing to show) and paints a hint in its empty item area.
class CListControlWithTip : public wxListCtrl {
 public:
  using CellText = std::function<wxString(long row, long column)>;

  CListControlWithTip(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                      CellText cell_text);

  // Empty (the start) paints nothing special.
  void SetHintText(const wxString& text);
  bool IsShowingHint() const { return showing_hint_; }
  // The width of the area below the header where the rows are drawn (without the
  // vertical scroll bar).
  int RowsWidth() const;
  // Marks the row that a drop would go before; -1 marks none.
  void SetDropHighlight(long row);

 private:
  wxString OnGetItemText(long item, long column) const override;
  wxItemAttr* OnGetItemAttr(long item) const override;
  void OnPaintItems(wxPaintEvent& event);

  const CellText cell_text_;
  // The window below the header where the rows are drawn.
  wxWindow* items_ = nullptr;
  wxString hint_text_;
  bool showing_hint_ = true;
  long drop_highlight_ = -1;
  mutable wxItemAttr drop_highlight_attr_;
};

}  // namespace deskmill::gui
