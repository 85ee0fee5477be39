/*
 * Builds the Options dialog from a BatesOptionValues and reads the user's choices back with
 * values(). It holds a check box for advanced stamping and renaming, a pair of radio buttons for
 * the label layout, and the OK and Cancel row below them.
 */
#include "deskmill/src/gui/bates_options_dlg.h"

#include <wx/sizer.h>
#include <wx/statbox.h>

#include "deskmill/src/gui/dialog_buttons.h"

namespace deskmill::gui {

BatesOptions::BatesOptions(wxWindow* parent, const BatesOptionValues& values) : wxDialog(parent, wxID_ANY, "Options") {
  advanced_ = new wxCheckBox(this, kAdvancedBox, "Advanced &Stamping and Renaming");
  advanced_->SetValue(values.advanced_renaming);
  auto* const layout = new wxStaticBoxSizer(wxVERTICAL, this, "&Label Layout");
  z_order_ = new wxRadioButton(layout->GetStaticBox(), kZOrder, "Z Order", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  n_order_ = new wxRadioButton(layout->GetStaticBox(), kNOrder, "N Order");
  (values.label_layout == LabelOrder::kDownThenAcross ? n_order_ : z_order_)->SetValue(true);
  layout->Add(z_order_, 0, wxALL, 4);
  layout->Add(n_order_, 0, wxALL, 4);
  auto* const buttons = OkCancelButtons(*this, "OK");
  auto* const sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(advanced_, 0, wxALL, 12);
  sizer->Add(layout, 0, wxEXPAND | wxLEFT | wxRIGHT, 12);
  sizer->Add(buttons, 0, wxEXPAND | wxALL, 12);
  SetSizerAndFit(sizer);
}

BatesOptionValues BatesOptions::values() const {
  return {advanced_->GetValue(), n_order_->GetValue() ? LabelOrder::kDownThenAcross : LabelOrder::kAcrossThenDown};
}

}  // namespace deskmill::gui
