/*
 * Implements the Rename page: a pages template box and a documents template box, each with radio
 * buttons built from the model's choices. Clicking a button chooses that option in the model, and
 * typing in a box goes through OnBoxChanged; both then call ShowModel. ShowModel rewrites the
 * boxes and buttons under filling_box_, so those writes do not come back as user changes. On every
 * showing, the model rebuilds its options from the current Bates settings.
 */
#include "deskmill/src/gui/pages/rename_page.h"

#include <wx/button.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "deskmill/src/core/app/command_ids.h"
#include "deskmill/src/core/app/text.h"
#include "deskmill/src/gui/common/page_layout.h"
#include "deskmill/src/gui/pages/wizard_buttons.h"

namespace deskmill::gui {
namespace {

using namespace rename_controls;

constexpr int kDocumentsGroup = 1073;
constexpr int kPagesGroup = 1074;
constexpr int kPagesLabel = 1083;
constexpr int kDocumentsLabel = 1084;

constexpr int kRenameDesignedWidth = 281;
constexpr int kRenameDesignedHeight = 226;

constexpr DesignedPlace kRenamePlaces[] = {
    {kPagesGroup, 7, 4, 267, 72},
    {kNoPageLabels, 14, 16, 250, 10},
    {kPagesLabel, 14, 31, 110, 8},
    {kPageBox, 126, 28, 140, 14},
    {kCustomPage, 14, 16, 10, 10},
    {1051, 14, 48, 122, 10},
    {1052, 140, 48, 126, 10},
    {kDocumentsGroup, 7, 80, 267, 120},
    {kNoNewNames, 14, 92, 250, 10},
    {kDocumentsLabel, 14, 107, 110, 8},
    {kDocumentBox, 126, 104, 140, 14},
    {kCustomDocument, 14, 92, 10, 10},
    {1056, 14, 124, 122, 10},
    {1057, 140, 124, 126, 10},
    {1058, 14, 138, 252, 10},
    {1059, 14, 152, 252, 10},
    {1060, 14, 166, 252, 10},
    {1061, 14, 180, 252, 10},
    WizardButtonPlace(kBackButtonId, WizardSlot::kBack, kRenameDesignedWidth, kRenameDesignedHeight),
    WizardButtonPlace(kNextButtonId, WizardSlot::kNext, kRenameDesignedWidth, kRenameDesignedHeight),
};

constexpr ResizeRule kRenameResizeRules[] = {
    {kNextButtonId, kWizardButtonAnchors}, {kBackButtonId, kWizardButtonAnchors}, {kDocumentsGroup, 0x0F}, {kPagesGroup, 0x03},
    {1051, 0x101},       {1056, 0x101},       {1052, 0x102},           {1057, 0x102},
    {1058, 0x03},        {1059, 0x03},        {1060, 0x03},            {1061, 0x03},
    {kDocumentBox, 0x03}, {kPageBox, 0x03},   {kNoPageLabels, 0x03},   {kNoNewNames, 0x03},
};

}  // namespace

CRenamePage::CRenamePage(wxWindow* parent, const BatesSettingsRole& bates, MessageService& messages)
    : wxPanel(parent, wxID_ANY), messages_(messages), model_(bates, *this) {
  CreateControls();
  PlaceControls(*this, wxSize(kRenameDesignedWidth, kRenameDesignedHeight), kRenamePlaces);
  // The resizer attaches straight after placement, since this page fits nothing to the font.
  resizer_.Attach(*this, kRenameResizeRules);
  // Each showing rebuilds the options from the Bates template as it is now.
  Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
    // The refresh is deferred until the show event has been handled, and the event is still
    // skipped on.
    if (event.IsShown()) CallAfter([this] { model_.RefreshOptions(); });
    event.Skip();
  });
  ShowModel();
}

void CRenamePage::CreateControls() {
  new wxStaticBox(this, kPagesGroup, "Pages");
  new wxStaticText(this, kPagesLabel, "Rename the pages like this:");
  page_box_ = new MorrowsEditCtrl(this, kPageBox, MorrowsEditCtrl::Lines::kOne);
  new wxStaticBox(this, kDocumentsGroup, "Documents");
  new wxStaticText(this, kDocumentsLabel, "Rename the documents like this:");
  document_box_ = new MorrowsEditCtrl(this, kDocumentBox, MorrowsEditCtrl::Lines::kOne);
  for (const RenameSide side : {RenameSide::kPages, RenameSide::kDocuments}) {
    // The first button of each side starts a new group, so a side's buttons turn off only each
    // other.
    bool first = true;
    for (const RenameChoice& choice : model_.Choices(side)) {
      auto* const button = new wxRadioButton(this, choice.control_id, wxString(choice.caption), wxDefaultPosition,
                                             wxDefaultSize, first ? wxRB_GROUP : 0);
      first = false;
      // Buttons are kept by control id so ShowModel can find the button of each choice.
      buttons_[choice.control_id] = button;
      // The handler holds the side and the choice's number by value, not the choice itself.
      button->Bind(wxEVT_RADIOBUTTON, [this, side, number = choice.number](wxCommandEvent&) {
        model_.ChooseOption(side, number);
        ShowModel();
      });
    }
  }
  new wxButton(this, kBackButtonId, "<< &Back");
  new wxButton(this, kNextButtonId, "&Next >>");

  page_box_->Bind(wxEVT_TEXT, [this](wxCommandEvent& event) { OnBoxChanged(RenameSide::kPages, event); });
  document_box_->Bind(wxEVT_TEXT, [this](wxCommandEvent& event) { OnBoxChanged(RenameSide::kDocuments, event); });
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PostFrameCommand(*this, CommandId(Command::kPreviousPage)); }, kBackButtonId);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    if (model_.ValidatePage()) PostFrameCommand(*this, CommandId(Command::kNextPage));
  }, kNextButtonId);
}

void CRenamePage::OnBoxChanged(RenameSide side, wxCommandEvent& event) {
  // Skipped before any early return, so the box still handles its own change.
  event.Skip();
  // Text written by ShowModel is not the user's.
  if (filling_box_) return;
  // The box text is converted to CRLF breaks so it compares with the text the model holds.
  const std::wstring text = WithCrLfBreaks(templateBox(side).GetValue().ToStdWstring());
  // Recolouring sends change notices of an unchanged text too.
  if (text == model_.BoxText(side) && model_.CurrentNumber(side) == model_.Choices(side).back().number) return;
  model_.BoxChanged(side, text);
  ShowModel();
}

void CRenamePage::ShowModel() {
  filling_box_ = true;
  for (const RenameSide side : {RenameSide::kPages, RenameSide::kDocuments}) {
    MorrowsEditCtrl& box = templateBox(side);
    const wxString text(WithLineFeedBreaks(model_.BoxText(side)));
    if (box.GetValue() != text) {
      box.ChangeValue(text);
      box.ApplyHighlightSetting();
    }
    // The boxes show only in advanced mode.
    box.Show(model_.advanced());
    for (const RenameChoice& choice : model_.Choices(side)) {
      wxRadioButton* const button = buttons_.at(choice.control_id);
      // The custom choice is told apart by address as the list's last element, and its button
      // always stays hidden.
      const bool custom = &choice == &model_.Choices(side).back();
      if (!custom) {
        button->SetLabel(wxString(choice.caption));
        // Focus moves on before a focused button is hidden, so it does not stay on a control the
        // user cannot see.
        if (!choice.shown && button->HasFocus()) button->Navigate();
        button->Show(choice.shown);
      } else {
        button->Hide();
      }
      // Only the current choice's button is set; the radio group turns the rest of the side off.
      if (choice.number == model_.CurrentNumber(side)) button->SetValue(true);
    }
  }
  filling_box_ = false;
}

void CRenamePage::ShowMessage(const PageMessage& message) { ShowPageMessage(messages_, message); }

void CRenamePage::FocusControlLater(int control_id) { gui::FocusControlLater(*this, control_id); }

}  // namespace deskmill::gui
