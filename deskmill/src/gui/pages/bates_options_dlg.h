#pragma once

#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>

#include "deskmill/src/core/pages/bates_options.h"

namespace deskmill::gui {

// "Options" of the File menu: advanced stamping and renaming, and the order in which
// labels fill a sheet.
class BatesOptions : public wxDialog {
 public:
  static constexpr int kAdvancedBox = 1093;
  static constexpr int kZOrder = 1094;
  static constexpr int kNOrder = 1095;

  BatesOptions(wxWindow* parent, const BatesOptionValues& values);

  // As the dialog shows them.
  BatesOptionValues values() const;

 private:
  wxCheckBox* advanced_;
  wxRadioButton* z_order_;
  wxRadioButton* n_order_;
};

}  // namespace deskmill::gui
