#pragma once

#include <wx/checkbox.h>
#include <wx/dialog.h>

namespace deskmill::gui {

// The warning before a run changes the user's documents, with the choice to see it
// again next time.
class CModifyWarning : public wxDialog {
 public:
  explicit CModifyWarning(wxWindow* parent);

  bool showAgain() const { return show_again_->GetValue(); }
  void SetShowAgain(bool show) { show_again_->SetValue(show); }

 private:
  wxCheckBox* show_again_;
};

}  // namespace deskmill::gui
