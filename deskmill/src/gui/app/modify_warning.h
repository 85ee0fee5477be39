#pragma once

#include <wx/checkbox.h>
#include <wx/dialog.h>

namespace deskmill::gui {

// Shown before a run changes documents: a reminder to keep copies, which the user may
// switch off.
class CModifyWarning : public wxDialog {
 public:
  static constexpr int kShowAgainBox = 1049;

  explicit CModifyWarning(wxWindow* parent);

  // "Show me this message again next time."; off until set.
  bool showAgain() const;
  void SetShowAgain(bool on);

 private:
  wxCheckBox* show_again_;
};

}  // namespace deskmill::gui
