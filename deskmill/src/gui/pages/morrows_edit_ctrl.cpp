#include "deskmill/src/gui/pages/morrows_edit_ctrl.h"

#include <wx/settings.h>
#include <wx/wupdlock.h>

#include "deskmill/src/core/templates/template_highlight.h"

namespace deskmill::gui {
namespace {

const wxColour kCodeColour(0, 0, 255);

wxTextAttr PlainStyle() { return wxTextAttr(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT)); }

}  // namespace

MorrowsEditCtrl::MorrowsEditCtrl(wxWindow* parent, wxWindowID id, Lines lines)
    : UndoableTextCtrl(parent, id, wxTE_MULTILINE | wxTE_RICH2) {
  Bind(wxEVT_TEXT, &MorrowsEditCtrl::OnChange, this);
  // Only a multi-line control colours its text; a one-line box is one by refusing Enter.
  if (lines == Lines::kOne) {
    Bind(wxEVT_KEY_DOWN, [](wxKeyEvent& event) {
      if (event.GetKeyCode() != WXK_RETURN && event.GetKeyCode() != WXK_NUMPAD_ENTER) event.Skip();
    });
  }
}

void MorrowsEditCtrl::SetHighlightCodes(bool on) {
  highlight_codes_ = on;
  ApplyHighlightSetting();
}

void MorrowsEditCtrl::OnChange(wxCommandEvent& event) {
  if (highlight_codes_ && !recolouring_) Rehighlight();
  event.Skip();  // the page hears of the change too
}

void MorrowsEditCtrl::ColourAll(const wxTextAttr& style) { SetStyle(0, GetLastPosition(), style); }

void MorrowsEditCtrl::Rehighlight() {
  // The control repaints once, after all spans are coloured, so it does not flicker.
  const wxWindowUpdateLocker no_painting(this);
  recolouring_ = true;
  const std::wstring text = GetValue().ToStdWstring();
  ColourAll(PlainStyle());
  for (const CharSpan& span : TemplateCodeSpans(text))
    SetStyle(static_cast<long>(span.begin), static_cast<long>(span.end), wxTextAttr(kCodeColour));
  recolouring_ = false;
}

void MorrowsEditCtrl::ApplyHighlightSetting() {
  if (highlight_codes_) {
    Rehighlight();
    return;
  }
  const wxWindowUpdateLocker no_painting(this);
  recolouring_ = true;
  ColourAll(PlainStyle());
  recolouring_ = false;
}

}  // namespace deskmill::gui
