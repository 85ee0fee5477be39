/*
 * Builds the Quick Labels dialog: a count box and a stock list, both seeded from a
 * QuickLabelsModel that reads the registry. On Create the model judges the typed count and the
 * chosen stock. A refusal is shown through the message service and the dialog stays open;
 * otherwise the dialog ends with wxID_OK and the caller reads model(). The count box handles its
 * own Ctrl+Z, and Help asks the parent frame for its help command.
 */
#include "deskmill/src/gui/labels/quick_label_dlg.h"

#include <wx/accel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "deskmill/src/core/app/command_ids.h"
#include "deskmill/src/core/labels/label_layout.h"
#include "deskmill/src/gui/common/dialog_buttons.h"
#include "deskmill/src/gui/common/page_layout.h"
#include "deskmill/src/gui/common/undoable_text_ctrl.h"

namespace deskmill::gui {

CQuickLabelDlg::CQuickLabelDlg(wxWindow* parent, MessageService& messages, CRWRegistry& registry)
    : wxDialog(parent, wxID_ANY, "Quick Labels"), messages_(messages), model_(registry) {
  count_box_ = new UndoableTextCtrl(this, kCountBox);
  count_box_->ChangeValue(std::to_string(model_.labelCount()));
  paper_list_ = new wxChoice(this, kPaperList);
  for (const LabelStock& stock : LabelStocks()) paper_list_->Append(wxString(std::wstring(stock.name)));
  // The index matches the model's paper value because the list is filled in LabelStocks order.
  paper_list_->SetSelection(model_.paper());

  auto* const fields = new wxFlexGridSizer(2, wxSize(8, 8));
  fields->AddGrowableCol(1);
  fields->Add(new wxStaticText(this, wxID_ANY, "Label &Count"), 0, wxALIGN_CENTER_VERTICAL);
  fields->Add(count_box_, 1, wxEXPAND);
  fields->Add(new wxStaticText(this, wxID_ANY, "&Paper"), 0, wxALIGN_CENTER_VERTICAL);
  fields->Add(paper_list_, 1, wxEXPAND);
  auto* const buttons = OkCancelButtons(*this, "Create", HelpButton::kHelp);
  auto* const sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(fields, 1, wxEXPAND | wxALL, 12);
  sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
  SetSizerAndFit(sizer);
  // With the text focused and selected, the first keystroke replaces the count.
  count_box_->SetFocus();
  count_box_->SelectAll();
  // With this handler bound, OK no longer ends the dialog by itself; EndModal is reached only once
  // Accept takes the values.
  Bind(wxEVT_BUTTON, &CQuickLabelDlg::OnCreate, this, wxID_OK);
  // The main window's Edit menu, whose keys would undo, is out of reach of a modal
  // dialog: the box takes its key itself (the dialog's own keys stay the dialog's).
  const wxAcceleratorEntry undo_key(wxACCEL_CTRL, 'Z', wxID_UNDO);
  count_box_->SetAcceleratorTable(wxAcceleratorTable(1, &undo_key));
  count_box_->Bind(wxEVT_MENU, [this](wxCommandEvent&) { count_box_->Undo(); }, wxID_UNDO);
  // The main window's Help command shows this dialog's page while it is open.
  Bind(wxEVT_BUTTON, [parent](wxCommandEvent&) {
    // With no parent, Help does nothing.
    if (parent != nullptr) PostFrameCommand(*parent, CommandId(Command::kHelp));
  }, wxID_HELP);
}

void CQuickLabelDlg::OnCreate(wxCommandEvent&) {
  // Accept returns a message only when it refuses; an empty result means the count and stock were
  // taken.
  if (const std::optional<PageMessage> refusal = model_.Accept(count_box_->GetValue().ToStdWstring(),
                                                               paper_list_->GetSelection())) {
    ShowPageMessage(messages_, *refusal);
    // Focus goes back to the count, the field the user most likely has to correct.
    count_box_->SetFocus();
    return;
  }
  EndModal(wxID_OK);
}

}  // namespace deskmill::gui
