/*
 * Builds the Options dialog from a BatesOptionValues: a check box for advanced renaming, and Z and
 * N order radio buttons. Each radio button sits beside an icon drawn by LabelOrderIcon. values()
 * reads the controls back, so a caller shows the dialog modally and reads values() after OK.
 */
#include "deskmill/src/gui/pages/bates_options_dlg.h"

#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>

#include <utility>

#include "deskmill/src/gui/common/dialog_buttons.h"
#include "deskmill/src/gui/labels/label_order_icon.h"

namespace deskmill::gui {

BatesOptions::BatesOptions(wxWindow* parent, const BatesOptionValues& values) : wxDialog(parent, wxID_ANY, "Options") {
  advanced_ = new wxCheckBox(this, kAdvancedBox, "Advanced &Stamping and Renaming");
  advanced_->SetValue(values.advanced_renaming);
  auto* const layout = new wxStaticBoxSizer(wxVERTICAL, this, "&Label Layout");
  // wxRB_GROUP starts a new group, so the N button created next joins it and only one of the two
  // can be on.
  z_order_ = new wxRadioButton(layout->GetStaticBox(), kZOrder, "Z Order", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  n_order_ = new wxRadioButton(layout->GetStaticBox(), kNOrder, "N Order");
  (values.label_layout == LabelOrder::kDownThenAcross ? n_order_ : z_order_)->SetValue(true);
  // Each choice with a picture of the way it fills a sheet; a click on the picture
  // chooses it too.
  for (const auto& [choice, order] : {std::pair(z_order_, LabelOrder::kAcrossThenDown),
                                      std::pair(n_order_, LabelOrder::kDownThenAcross)}) {
    // The icon is drawn at the dialog's own scale.
    auto* const icon = new wxStaticBitmap(layout->GetStaticBox(), wxID_ANY, LabelOrderIcon(order, *this));
    // The lambda holds the radio button pointer, and both controls live in the same static box as
    // long as the dialog does.
    icon->Bind(wxEVT_LEFT_DOWN, [radio = choice](wxMouseEvent&) { radio->SetValue(true); });
    auto* const row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(choice, 1, wxALIGN_CENTER_VERTICAL);
    row->Add(icon, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 8);
    layout->Add(row, 0, wxEXPAND | wxALL, 4);
  }
  auto* const buttons = OkCancelButtons(*this, "OK");
  auto* const sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(advanced_, 0, wxALL, 12);
  sizer->Add(layout, 0, wxEXPAND | wxLEFT | wxRIGHT, 12);
  sizer->Add(buttons, 0, wxEXPAND | wxALL, 12);
  SetSizerAndFit(sizer);
}

BatesOptionValues BatesOptions::values() const {
  // Only the N button decides; when it is off the order reads as Z.
  return {advanced_->GetValue(), n_order_->GetValue() ? LabelOrder::kDownThenAcross : LabelOrder::kAcrossThenDown};
}

}  // namespace deskmill::gui
