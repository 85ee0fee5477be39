/*
 * Builds the warning shown before documents are changed. It holds the wrapped text, a "show again"
 * check box that the caller reads and sets through the header's accessors, and Continue and Cancel
 * buttons. Those buttons carry wxID_OK and wxID_CANCEL, so a modal show returns one of those two
 * ids.
 */
#include "deskmill/src/gui/modify_warning.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace deskmill::gui {
namespace {

constexpr int kShowAgainId = 1049;
constexpr char kWarningText[] =
    "Numbrell will now modify your document files.  Please be sure you have already made back-up copies of your "
    "files.";

}  // namespace

CModifyWarning::CModifyWarning(wxWindow* parent) : wxDialog(parent, wxID_ANY, "Warning") {
  auto* const text = new wxStaticText(this, wxID_ANY, kWarningText);
  // Wrapping at a DIP width keeps the line length the same physical size at every screen scale.
  text->Wrap(FromDIP(320));
  show_again_ = new wxCheckBox(this, kShowAgainId, "Show me this message again next time.");
  auto* const buttons = new wxStdDialogButtonSizer;
  buttons->AddButton(new wxButton(this, wxID_OK, "Continue"));
  buttons->AddButton(new wxButton(this, wxID_CANCEL, "Cancel"));
  // Realize arranges the OK and Cancel buttons in the platform's usual order.
  buttons->Realize();

  auto* const sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(text, 0, wxALL, FromDIP(12));
  sizer->Add(show_again_, 0, wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(12));
  sizer->Add(buttons, 0, wxEXPAND | wxALL, FromDIP(8));
  SetSizerAndFit(sizer);
  CentreOnParent();
}

}  // namespace deskmill::gui
