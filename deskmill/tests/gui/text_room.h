#pragma once

// Whether the controls of a window in a real X server have the room their texts ask.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>

namespace deskmill::gui {

inline bool ShowsText(const wxWindow& control) {
  return dynamic_cast<const wxStaticText*>(&control) != nullptr ||
         dynamic_cast<const wxButton*>(&control) != nullptr ||
         dynamic_cast<const wxCheckBox*>(&control) != nullptr ||
         dynamic_cast<const wxRadioButton*>(&control) != nullptr;
}

// The least height that shows the text of a list or of a box of one line whole: a list
// as tall as the toolkit asks, a box as its text and a quarter of it for room (the
// toolkit asks a box that has been drawn for more height the taller it is); 0 for
// other controls.
inline int OneLineHeight(wxWindow& control) {
  if (dynamic_cast<const wxChoice*>(&control) != nullptr) {
    control.InvalidateBestSize();
    return control.GetBestSize().y;
  }
  const auto* const box = dynamic_cast<const wxTextCtrl*>(&control);
  return box != nullptr && !box->IsMultiLine() ? box->GetCharHeight() * 5 / 4 : 0;
}

// Every shown control of `window` that shows a text is at least as wide as the text
// asks, and every list and box of one line at least as tall.
inline void ExpectNoTextCutShort(const wxWindow& window, const std::string& where) {
  for (wxWindow* const child : window.GetChildren()) {
    if (!child->IsShown()) continue;
    if (ShowsText(*child) && !child->GetLabel().empty()) {
      EXPECT_GE(child->GetSize().x, child->GetBestSize().x)
          << where << ": \"" << child->GetLabel().utf8_string() << "\" (" << child->GetId() << ") is cut short";
    }
    EXPECT_GE(child->GetSize().y, OneLineHeight(*child))
        << where << ": the text of control " << child->GetId() << " is cut at its top and bottom";
    ExpectNoTextCutShort(*child, where);
  }
}

}  // namespace deskmill::gui
