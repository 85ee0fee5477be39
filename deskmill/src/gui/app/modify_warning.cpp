/*
 * Builds the warning shown before a run changes the documents: a wrapped text, a show-again check
 * box and Continue and Cancel buttons; the caller sets the check box before ShowModal and reads it
 * afterwards.
 */
#include "deskmill/src/gui/app/modify_warning.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "deskmill/src/gui/common/dialog_buttons.h"

namespace deskmill::gui {

CModifyWarning::CModifyWarning(wxWindow* parent) : wxDialog(parent, wxID_ANY, "Warning") {
  auto* const text = new wxStaticText(this, wxID_ANY,
                                      "Numbrell will now modify your document files.  Please be sure you have "
                                      "already made back-up copies of your files.");
  // The wrap width comes from 200 dialog units, so the text's width follows the user's font.
  text->Wrap(ConvertDialogToPixels(wxSize(200, 0)).x);
  show_again_ = new wxCheckBox(this, kShowAgainBox, "Show me this message again next time.");
  auto* const buttons = OkCancelButtons(*this, "Continue");
  auto* const sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(text, 0, wxALL, 12);
  // No top margin: the text's 12-pixel bottom margin already separates them.
  sizer->Add(show_again_, 0, wxLEFT | wxRIGHT | wxBOTTOM, 12);
  sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
  SetSizerAndFit(sizer);
}

bool CModifyWarning::showAgain() const { return show_again_->GetValue(); }

void CModifyWarning::SetShowAgain(bool on) { show_again_->SetValue(on); }

}  // namespace deskmill::gui
