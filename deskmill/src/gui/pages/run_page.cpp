/*
 * Builds the Run page's controls and moves values between them and RunPageModel. Each control's
 * event calls a model method, and the model calls back through the RunPageView overrides to redraw
 * the controls, append to the log or ask the user. Worker threads reach the page through the
 * ProgressSink overrides: Post hops onto the GUI thread with CallAfter before the model handles an
 * event, and ArmFlushTimer hands buffered progress to the FlushTimer. The server pool is started
 * the first time the model asks for leases and is kept from then on.
 */
#include "deskmill/src/gui/pages/run_page.h"

#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include <algorithm>

#include "deskmill/src/core/app/app_messages.h"
#include "deskmill/src/core/app/command_ids.h"
#include "deskmill/src/core/app/exceptions.h"
#include "deskmill/src/core/labels/label_layout.h"
#include "deskmill/src/core/pool/server_pool_start.h"
#include "deskmill/src/core/app/string_table.h"
#include "deskmill/src/core/app/text.h"
#include "deskmill/src/gui/app/app_events.h"
#include "deskmill/src/gui/common/page_layout.h"
#include "deskmill/src/gui/pages/wizard_buttons.h"

namespace deskmill::gui {
namespace {

// Control ids kept from the page's design; the radio buttons do not use these and take their
// RunAction value as their id instead.
constexpr int kActionGroupId = 1048;
constexpr int kStockListId = 1064;
constexpr int kRunId = 1024;
constexpr int kCancelId = 1047;
constexpr int kProgressId = 1026;
constexpr int kLogId = 1017;
constexpr int kExportId = 1090;
constexpr int kExportTextFileId = 1800;    // "Export to text file"
constexpr int kExportSpreadsheetId = 1801;  // "Export to spreadsheet"

struct ActionButton {
  RunAction action;
  const char* label;
};
// StateChanged pairs actions_[i] with kActionButtons[i], and EnterStampMode takes actions_.back()
// as the label sheet button, so the order must stay as it is, with the label sheet entry last.
constexpr std::array<ActionButton, 4> kActionButtons = {{
    {RunAction::kStampAllPages, "Stamp &All Pages"},
    {RunAction::kStampFirstPages, "Sta&mp First Pages"},
    {RunAction::kUndoStamps, "&Undo Stamps"},
    {RunAction::kCreateLabelSheet, "Create &Label Sheet:"},
}};

}  // namespace

void CRunPage::EnterStampMode() {
  // The label sheet button is the last entry. Only it is hidden and disabled, and Layout
  // recomputes the sizers so that the hidden button takes no space.
  wxRadioButton* const labels = actions_.back();
  labels->Hide();
  labels->Disable();
  Layout();
}

CRunPage::CRunPage(wxWindow* parent, const Services& services)
    : wxPanel(parent, wxID_ANY),
      services_(services),
      model_(*this, *this, RunPageServices{services.registry, services.launcher, [this]() -> ServerLeases& {
                                             return Servers();
                                           }}),
      flush_timer_(*this) {
  auto* const action_box = new wxStaticBoxSizer(wxVERTICAL, this, "Action");
  action_box->GetStaticBox()->SetId(kActionGroupId);
  // The radio buttons and the stock list are children of the static box, not of the page, so that
  // they sit inside its frame.
  wxWindow* const box = action_box->GetStaticBox();
  for (std::size_t i = 0; i < kActionButtons.size(); ++i) {
    const ActionButton& button = kActionButtons[i];
    // Only the first button carries wxRB_GROUP, which makes the four one radio group. A click only
    // tells the model the action; the buttons' checked state is set again in StateChanged.
    actions_[i] = new wxRadioButton(box, static_cast<int>(button.action), button.label, wxDefaultPosition,
                                    wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
    actions_[i]->Bind(wxEVT_RADIOBUTTON, [this, action = button.action](wxCommandEvent&) { model_.SelectAction(action); });
  }
  stocks_ = new wxChoice(box, kStockListId);
  // Stocks are appended in LabelStocks order, so a choice index is the stock index passed to
  // SelectStock and read back from stock().
  for (const LabelStock& stock : LabelStocks()) stocks_->Append(wxString(std::wstring(stock.name)));
  stocks_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { model_.SelectStock(stocks_->GetSelection()); });
  // Every button but the last is stacked on its own line; the label sheet button shares a row with
  // the stock list, which takes the row's spare width.
  for (std::size_t i = 0; i + 1 < actions_.size(); ++i) action_box->Add(actions_[i], 0, wxALL, FromDIP(4));
  auto* const labels_row = new wxBoxSizer(wxHORIZONTAL);
  labels_row->Add(actions_.back(), 0, wxALIGN_CENTER_VERTICAL | wxALL, FromDIP(4));
  labels_row->Add(stocks_, 1, wxALIGN_CENTER_VERTICAL | wxALL, FromDIP(4));
  action_box->Add(labels_row, 0, wxEXPAND);

  run_ = new wxButton(this, kRunId, "&Run");
  cancel_ = new wxButton(this, kCancelId, "&Cancel");
  run_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { model_.OnRun(); });
  cancel_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { model_.OnCancelRun(); });
  auto* const run_buttons = new wxBoxSizer(wxVERTICAL);
  run_buttons->Add(run_, 0, wxEXPAND | wxBOTTOM, FromDIP(4));
  run_buttons->Add(cancel_, 0, wxEXPAND);

  bar_ = new wxGauge(this, kProgressId, 100);
  log_ = new wxTextCtrl(this, kLogId, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                        wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP | wxHSCROLL);

  auto* const back = new wxButton(this, kBackButtonId, "<< &Back");
  back->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    // Back does not change the page itself: it queues a previous-page menu command on the frame,
    // and QueueEvent takes ownership of the event allocated here.
    services_.frame.QueueEvent(new wxCommandEvent(wxEVT_MENU, CommandId(Command::kPreviousPage)));
  });
  export_ = new wxButton(this, kExportId, "E&xport...");
  export_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnExport(); });

  // The margins and the wizard corner of the pages designed in dialog units: "<< Back"
  // where the other pages have it, "Export..." in the place of "Next >>", which the last
  // page lacks, so that the keyboard goes through them from left to right.
  const int side = ConvertDialogToPixels(wxSize(kPageSideMargin, 0)).x;
  const int top_margin = ConvertDialogToPixels(wxSize(0, kPageTopMargin)).y;
  const int bottom_margin = ConvertDialogToPixels(wxSize(0, kWizardBottomMargin)).y;
  const wxSize wizard_button = ConvertDialogToPixels(wxSize(kWizardButtonWidth, kWizardButtonHeight));
  back->SetMinSize(wizard_button);
  export_->SetMinSize(wizard_button);
  auto* const top = new wxBoxSizer(wxHORIZONTAL);
  top->Add(action_box, 1, wxEXPAND | wxRIGHT, side);
  top->Add(run_buttons, 0, wxALIGN_BOTTOM);
  auto* const bottom = new wxBoxSizer(wxHORIZONTAL);
  // The stretch spacer pushes Back and Export to the right edge of the page.
  bottom->AddStretchSpacer();
  bottom->Add(back);
  bottom->AddSpacer(ConvertDialogToPixels(wxSize(kWizardButtonGap, 0)).x);
  bottom->Add(export_);
  auto* const page = new wxBoxSizer(wxVERTICAL);
  page->AddSpacer(top_margin);
  page->Add(top, 0, wxEXPAND | wxLEFT | wxRIGHT, side);
  page->Add(bar_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, side);
  // Only the log grows with the page (proportion 1); the bar and the button rows keep their
  // natural height.
  page->Add(log_, 1, wxEXPAND | wxALL, side);
  page->Add(bottom, 0, wxEXPAND | wxLEFT | wxRIGHT, side);
  page->AddSpacer(bottom_margin);
  SetSizer(page);

  // Sets the radio buttons, list, buttons and bar from the model's starting state before the page
  // is first shown.
  StateChanged();
}

// The timer is stopped in the page's own destructor, before any member is destroyed.
CRunPage::~CRunPage() { flush_timer_.Stop(); }

ServerLeases& CRunPage::Servers() {
  // StartServerPool gets two callbacks: one that fills pool_ from the services, and one that
  // throws a failure reason as a WhatException. If nothing fills pool_, it stays empty and the
  // next call tries again.
  if (!pool_) {
    StartServerPool([this] { pool_.emplace(services_.servers.Get()); },
                    [](const std::string& why) -> void { throw WhatException(why); });
  }
  return *pool_;
}

void CRunPage::ShowNoDocuments() {
  services_.messages.ShowCaptioned(wxString(std::wstring(LoadString(StringId::InsertSomeDocuments))),
                                   wxString(std::wstring(LoadString(StringId::NoDocumentsCaption))),
                                   wxOK | wxICON_INFORMATION);
}

void CRunPage::ShowPage(WizardPage page) { PostAppMessage(services_.view, kShowPageNumber, NumberOf(page)); }

bool CRunPage::ConfirmModify(bool& show_again) { return services_.messages.ConfirmModify(this, show_again); }

void CRunPage::LogAppended(std::wstring_view text) {
  // GetSelection gives from == to when nothing is selected; in that case the append is left to
  // move the caret.
  long from = 0;
  long to = 0;
  log_->GetSelection(&from, &to);
  log_->AppendText(wxString(std::wstring(text)));
  // New lines never move what the user has selected.
  if (from < to) log_->SetSelection(from, to);
}

// ChangeValue replaces the whole text without sending a text-change event, unlike SetValue.
void CRunPage::LogReplaced() { log_->ChangeValue(wxString(model_.log())); }

void CRunPage::Enable(wxWindow& control, bool enable, wxWindow& focus_to) {
  // Focus moves before the disable; the caller must already have enabled focus_to, as StateChanged
  // does.
  if (!enable && FindFocus() == &control) focus_to.SetFocus();
  control.Enable(enable);
}

void CRunPage::StateChanged() {
  for (std::size_t i = 0; i < actions_.size(); ++i) actions_[i]->SetValue(model_.action() == kActionButtons[i].action);
  // A negative stock means that none is chosen, which clears the list's selection through
  // wxNOT_FOUND.
  stocks_->SetSelection(model_.stock() >= 0 ? model_.stock() : wxNOT_FOUND);
  stocks_->Enable(model_.IsStockListEnabled());
  const bool running = model_.IsRunning();
  // The button that becomes usable is enabled before the other is disabled, so that Enable can
  // hand it the focus; afterwards exactly one of Run and Cancel is enabled.
  if (running) {
    cancel_->Enable(true);
    Enable(*run_, false, *cancel_);
  } else {
    run_->Enable(true);
    Enable(*cancel_, false, *run_);
  }
  const ProgressBarState& bar = model_.progressBar();
  // The range is set before the value, so the new value is held against the new range rather than
  // the old one.
  bar_->SetRange(bar.GaugeRange());
  bar_->SetValue(bar.GaugeValue());
  export_->Enable(model_.IsExportEnabled());
}

bool CRunPage::AskToGoOn(std::wstring_view question, std::wstring_view caption) {
  wxString text{std::wstring(question)};
  // CRLF line ends in the question become single newlines for the message box; any answer but Yes
  // returns false.
  text.Replace("\r\n", "\n");
  return services_.messages.ShowCaptioned(text, wxString(std::wstring(caption)), wxYES_NO | wxICON_QUESTION) == wxYES;
}

// The page ends nothing itself: it asks the main view to save the settings by posting a message.
void CRunPage::CloseProgram() { PostAppMessage(services_.view, kSaveSettings); }

void CRunPage::Post(ProgressEvent event) {
  // Called on a worker thread. The event is moved into the closure, and the model handles it later
  // on the GUI thread.
  CallAfter([this, event = std::move(event)] { model_.Handle(event); });
}

// This call and AskCanceled reach the model directly on the worker's thread, with no hop to the
// GUI thread.
void CRunPage::RegisterCancel(std::shared_ptr<ProgressCallback> callback) { model_.RegisterCancel(std::move(callback)); }

bool CRunPage::AskCanceled() { return model_.AskCanceled(); }

void CRunPage::ArmFlushTimer(ProgressFlusher flusher) { flush_timer_.Arm(std::move(flusher)); }

void CRunPage::OnExport() {
  wxMenu menu;
  menu.Append(kExportTextFileId, "Export to text file");
  menu.Append(kExportSpreadsheetId, "Export to spreadsheet");
  menu.Enable(kExportSpreadsheetId, model_.IsSpreadsheetExportEnabled());
  // The menu opens at the button's top-right corner. A dismissed menu returns wxID_NONE, which
  // matches neither export, and a disabled spreadsheet item cannot be chosen.
  const int chosen = GetPopupMenuSelectionFromUser(menu, export_->GetPosition() + wxPoint(export_->GetSize().x, 0));
  if (chosen == kExportTextFileId) model_.ExportTextFile();
  if (chosen == kExportSpreadsheetId) model_.ExportSpreadsheet();
}

}  // namespace deskmill::gui
