#pragma once

#include "deskmill/src/gui/common/undoable_text_ctrl.h"

namespace deskmill::gui {

// A template box: a rich text control that shows the codes its template parser
// recognises, and the digit run taken for the Bates number, in blue.
class MorrowsEditCtrl : public UndoableTextCtrl {
 public:
  // The Bates template may run over several lines; a rename template names a page or a
  // file, which is one line: Enter in its box makes no line break.
  enum class Lines { kMany, kOne };

  MorrowsEditCtrl(wxWindow* parent, wxWindowID id, Lines lines);

  // Whether codes are coloured; the view follows the advanced-renaming option for the
  // Bates page's box.
  void SetHighlightCodes(bool on);
  void ApplyHighlightSetting();
  void Rehighlight();

 private:
  void OnChange(wxCommandEvent& event);
  void ColourAll(const wxTextAttr& style);

  bool highlight_codes_ = true;
  // Recolouring changes styles, which must not count as the user's change.
  bool recolouring_ = false;
};

}  // namespace deskmill::gui
