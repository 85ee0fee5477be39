/*
 * Implements the wizard's Bates page. It creates its controls, places them from a table in dialog
 * units, fits some of them to the font, and only then attaches a resizer. Every control change
 * writes straight into BatesPageModel's fields, and ShowModel writes the fields back into the
 * controls. Next posts a frame command after validation. Quick Labels opens its dialog and passes
 * the result to the label run the view sets. In stamp mode, two stamp buttons replace Quick Labels
 * and Next and hand the work to the Run page.
 */
#include "deskmill/src/gui/pages/bates_page.h"

#include <wx/statbox.h>
#include <wx/stattext.h>

#include "deskmill/src/core/app/command_ids.h"
#include "deskmill/src/core/fonts/font_metrics.h"
#include "deskmill/src/core/app/text.h"
#include "deskmill/src/gui/common/page_layout.h"
#include "deskmill/src/gui/labels/quick_label_dlg.h"
#include "deskmill/src/gui/pages/wizard_buttons.h"
#include "support/src/log.h"

namespace deskmill::gui {
namespace {

using namespace bates_controls;

constexpr int kStartingNumberGroup = 1065;
constexpr int kFontGroup = 1066;
constexpr int kSizeLabel = 1068;
constexpr int kPointsLabel = 1069;
constexpr int kLocationGroup = 1070;
constexpr int kDistanceLabel = 1071;
constexpr int kInchesLabel = 1072;
constexpr int kDodgeGroup = 1067;
constexpr int kQuickLabelsButton = 1077;
constexpr int kStampAndSaveButton = 1079;
constexpr int kStampAndPrintButton = 1080;

// The widest size or distance the page takes: up to 100, with two decimals.
constexpr char kWidestNumber[] = "100.00";

constexpr int kDesignedWidth = 280;
constexpr int kDesignedHeight = 198;
constexpr int kStampButtonWidth = 60;
// The top of the wizard button row: the page's height less the bottom margin and one button
// height. Quick Labels and the stamp buttons share this row.
constexpr int kButtonRowY = kDesignedHeight - kWizardBottomMargin - kWizardButtonHeight;

// The template and the font on the left, the location on the right, the dodge below.
constexpr DesignedPlace kPlaces[] = {
    {kStartingNumberGroup, 7, 4, 138, 100},
    {kNumberText, 14, 16, 124, 82},
    {kFontGroup, 7, 108, 138, 42},
    {kFont, 14, 119, 124, 0},
    {kSizeLabel, 14, 137, 24, 8},
    {kFontSize, 40, 134, 36, 0},
    {kPointsLabel, 80, 137, 40, 8},
    {kLocationGroup, 151, 4, 122, 146},
    {kLocation, 158, 16, 108, 0},
    {kAlternate, 158, 34, 112, 10},
    {kDistanceLabel, 158, 52, 112, 8},
    {kDistance, 158, 63, 36, 0},
    {kInchesLabel, 198, 66, 40, 8},
    {kDodgeGroup, 7, 154, 266, 22},
    {kDodge, 14, 164, 252, 10},
    WizardButtonPlace(kNextButtonId, WizardSlot::kNext, kDesignedWidth, kDesignedHeight),
    {kQuickLabelsButton, kPageSideMargin, kButtonRowY, 70, kWizardButtonHeight},
    // In the command-line stamp mode these two take the place of Next, as the page's
    // way on.
    {kStampAndSaveButton, kDesignedWidth - kPageSideMargin - 2 * kStampButtonWidth - kWizardButtonGap, kButtonRowY,
     kStampButtonWidth, kWizardButtonHeight},
    {kStampAndPrintButton, kDesignedWidth - kPageSideMargin - kStampButtonWidth, kButtonRowY, kStampButtonWidth,
     kWizardButtonHeight},
};

// Every control in kPlaces has a rule here. The Next button and both stamp buttons share
// kWizardButtonAnchors, so whichever is showing follows the same rule.
constexpr ResizeRule kResizeRules[] = {
    {kStartingNumberGroup, 0x0F}, {kNumberText, 0x0F},     {kFontGroup, 0x4B},      {kFont, 0x4B},
    {kSizeLabel, 0x08},           {kFontSize, 0x08},       {kPointsLabel, 0x08},    {kLocationGroup, 0x0E},
    {kLocation, 0x02},            {kAlternate, 0x02},      {kDistanceLabel, 0x02},  {kDistance, 0x02},
    {kInchesLabel, 0x02},         {kDodgeGroup, 0x0B},     {kDodge, 0x08},          {kNextButtonId, kWizardButtonAnchors},
    {kQuickLabelsButton, 0x08},   {kStampAndPrintButton, kWizardButtonAnchors},
    {kStampAndSaveButton, kWizardButtonAnchors},
};

}  // namespace

CBatesPage::CBatesPage(wxWindow* parent, MessageService& messages, CRWRegistry& registry)
    : wxPanel(parent, wxID_ANY), messages_(messages), registry_(registry), model_(*this) {
  // The order matters: controls must exist before they are placed; fitting then changes their
  // sizes, and FitToFont attaches the resizer last so it starts from the final layout. ShowModel
  // then fills the controls with the model's values.
  CreateControls();
  PlaceControls(*this, wxSize(kDesignedWidth, kDesignedHeight), kPlaces);
  FitToFont();
  ShowModel();
}

void CBatesPage::CreateControls() {
  new wxStaticBox(this, kStartingNumberGroup, "&Starting Number");
  template_box_ = new MorrowsEditCtrl(this, kNumberText, MorrowsEditCtrl::Lines::kMany);
  new wxStaticBox(this, kFontGroup, "Fon&t");
  font_list_ = new wxChoice(this, kFont);
  // Fonts are appended from 0 in order, so a list index is a base font number; ShowModel and the
  // choice handler both rely on this.
  for (unsigned font = 0; font < kBaseFontCount; ++font)
    font_list_->Append(wxString::FromUTF8(GetBaseFontMetrics(font).PostScriptName()));
  new wxStaticText(this, kSizeLabel, "Si&ze");
  size_box_ = new UndoableTextCtrl(this, kFontSize);
  new wxStaticText(this, kPointsLabel, "points");
  new wxStaticBox(this, kLocationGroup, "&Location on Page");
  location_list_ = new wxChoice(this, kLocation);
  // Locations are likewise appended in BatesLocations order, so the list index is the model's
  // location value.
  for (const BatesLocation& location : BatesLocations()) location_list_->Append(wxString(std::wstring(location.text)));
  // "&&" shows a literal ampersand rather than marking an access key.
  alternate_box_ = new wxCheckBox(this, kAlternate, "&Alternate Left && Right");
  new wxStaticText(this, kDistanceLabel, "&Distance From Edge of Paper");
  distance_box_ = new UndoableTextCtrl(this, kDistance);
  new wxStaticText(this, kInchesLabel, "inches");
  new wxStaticBox(this, kDodgeGroup, "Number Dodge");
  dodge_box_ = new wxCheckBox(this, kDodge, "A&void overlapping the page contents.");
  // The buttons in the order they stand from left to right, which Tab follows.
  new wxButton(this, kQuickLabelsButton, "&Quick Labels...");
  // Shown only in the command-line stamp mode, which the view sets up. Alt+V stays with
  // the dodge box beside them, so that the key that changes a setting never becomes the
  // one that writes the document.
  for (const auto& [id, caption] : {std::pair(kStampAndSaveButton, "Sta&mp and Save"),
                                    std::pair(kStampAndPrintButton, "Stamp and &Print")}) {
    // Hidden and disabled, neither a click, Tab nor an access key reaches them until
    // EnterStampMode.
    auto* const button = new wxButton(this, id, caption);
    button->Hide();
    button->Disable();
  }
  // Next is created last, so it comes last in Tab order.
  new wxButton(this, kNextButtonId, "&Next >>");

  // Every change of a control reaches the model at once, so its role always answers
  // with what the page shows.
  template_box_->Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
    // While ShowModel writes the box, its recolouring still raises change events, and showing_
    // stops those from writing back into the model. The box's line breaks are stored in the model
    // as CRLF.
    if (!showing_) model_.fields().number_text = WithCrLfBreaks(template_box_->GetValue().ToStdWstring());
    event.Skip();
  });
  // Each skips on, so that the box keeps its own undo.
  size_box_->Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
    // The size is stored as typed, unparsed.
    model_.fields().font_size = size_box_->GetValue().ToStdWstring();
    event.Skip();
  });
  distance_box_->Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
    model_.fields().distance = distance_box_->GetValue().ToStdWstring();
    event.Skip();
  });
  font_list_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { model_.fields().font = font_list_->GetSelection(); });
  location_list_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
    model_.fields().location = location_list_->GetSelection();
    // The location decides whether alternating is allowed, so every new choice refreshes the check
    // box's enabled state.
    EnableAlternate();
  });
  alternate_box_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { model_.fields().alternate = alternate_box_->GetValue(); });
  dodge_box_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { model_.fields().dodge = dodge_box_->GetValue(); });
  Bind(wxEVT_BUTTON, &CBatesPage::OnNext, this, kNextButtonId);
  Bind(wxEVT_BUTTON, &CBatesPage::OnQuickLabels, this, kQuickLabelsButton);
  // The view's command-line stamp mode carries these two out on the Run page.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    // The Run page is requested first; the button's own id then follows as a command, posted after
    // it.
    PostFrameCommand(*this, CommandId(Command::kShowRunPage));
    PostFrameCommand(*this, kStampAndSaveButton);
  }, kStampAndSaveButton);
  Bind(wxEVT_BUTTON, &CBatesPage::OnStampAndPrint, this, kStampAndPrintButton);
}

void CBatesPage::FitToFont() {
  // Each box is made wide enough for "100.00" and kept in line with its unit label.
  FitBoxToText(*size_box_, kWidestNumber, *FindWindow(kPointsLabel));
  FitBoxToText(*distance_box_, kWidestNumber, *FindWindow(kInchesLabel));
  for (wxChoice* const list : {font_list_, location_list_}) FitHeightToText(*list);
  // The page's layout follows its size from the controls as they now stand.
  resizer_.Attach(*this, kResizeRules);
}

void CBatesPage::ShowTemplate(std::wstring number_text) {
  model_.fields().number_text = std::move(number_text);
  ShowModel();
}

void CBatesPage::EnterStampMode() {
  for (const auto& [id, shown] : {std::pair(kQuickLabelsButton, false), std::pair(kNextButtonId, false),
                                  std::pair(kStampAndSaveButton, true), std::pair(kStampAndPrintButton, true)}) {
    wxWindow* const control = FindWindow(id);
    control->Show(shown);
    control->Enable(shown);
  }
  // Sizes and positions are recomputed once the visible set of controls has changed.
  Layout();
}

void CBatesPage::ShowModel() {
  showing_ = true;
  const BatesFields& fields = model_.fields();
  const wxString text(WithLineFeedBreaks(fields.number_text));
  // The text is rewritten, and so recoloured, only when it differs from what the box already
  // holds.
  if (template_box_->GetValue() != text) {
    template_box_->ChangeValue(text);
    template_box_->ApplyHighlightSetting();
  }
  size_box_->ChangeValue(wxString(fields.font_size));
  distance_box_->ChangeValue(wxString(fields.distance));
  font_list_->SetSelection(fields.font);
  location_list_->SetSelection(fields.location);
  alternate_box_->SetValue(fields.alternate);
  dodge_box_->SetValue(fields.dodge);
  EnableAlternate();
  // Every path through ShowModel ends here, so the flag never stays set.
  showing_ = false;
}

void CBatesPage::EnableAlternate() { alternate_box_->Enable(model_.IsAlternateEnabled()); }

void CBatesPage::ShowMessage(const PageMessage& message) { ShowPageMessage(messages_, message); }

void CBatesPage::FocusControlLater(int control_id) { gui::FocusControlLater(*this, control_id); }

void CBatesPage::OnNext(wxCommandEvent&) {
  // If validation fails, no command is posted and the page stays.
  if (model_.ValidatePage()) PostFrameCommand(*this, CommandId(Command::kNextPage));
}

void CBatesPage::OnStampAndPrint(wxCommandEvent&) {
  // Before the Documents page exists rows_ is null, which counts as zero rows. The model decides
  // from the count whether to refuse.
  if (const std::optional<PageMessage> refusal = BatesPageModel::StampAndPrintRefusal(rows_ ? rows_->RowCount() : 0)) {
    ShowMessage(*refusal);
    return;
  }
  PostFrameCommand(*this, CommandId(Command::kShowRunPage));
  // Same order as Stamp and Save: the Run page first, then this button's id.
  PostFrameCommand(*this, kStampAndPrintButton);
}

void CBatesPage::OnQuickLabels(wxCommandEvent&) {
  // Quick Labels starts only from a page that passes validation.
  if (!model_.ValidatePage()) return;
  // The flag is set for as long as the modal dialog and the run that follows it are open. It is
  // cleared whether the user chose Create or Cancel.
  quick_labels_open_ = true;
  CQuickLabelDlg dialog(this, messages_, registry_);
  if (dialog.ShowModal() == wxID_OK) {
    // label_run_ stays empty until the view calls SetLabelRun; until then a chosen Create only
    // writes a warning to the log.
    if (label_run_) {
      label_run_(dialog.model().paper(), dialog.model().Labels());
    } else {
      support::log_warn("deskmill::bates", "no label run is available yet: Quick Labels made no sheet");
    }
  }
  quick_labels_open_ = false;
}

}  // namespace deskmill::gui
