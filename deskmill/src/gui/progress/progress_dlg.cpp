/*
 * Runs a CProgressThread on its own std::thread, started when the dialog initialises, and shows
 * the thread's progress. The worker reports through the ProgressSink methods. Post moves each
 * event to the GUI thread, where Handle updates the status text, the gauge through
 * ProgressBarState, or a wait for Continue. The worker posts FinishedEvent after everything else,
 * and OnWorkerFinished joins it, then either ends the dialog or leaves it open with a Close
 * button. Cancel only flags the CancelRegistry: the dialog never stops the thread itself and
 * always waits for FinishedEvent.
 */
#include "deskmill/src/gui/progress/progress_dlg.h"

#include <wx/sizer.h>
#include <wx/utils.h>

#include <algorithm>

#include "deskmill/src/core/app/string_table.h"
#include "deskmill/src/core/pool/plain_failure.h"
#include "support/src/log.h"

namespace deskmill::gui {
namespace {

constexpr std::string_view kProgressTarget = "deskmill::progress";
constexpr int kStatusId = 1008;
constexpr int kGaugeId = 1006;
constexpr int kContinueId = 1007;

wxString ProgressText(StringId id) { return wxString(std::wstring(LoadString(id))); }

}  // namespace

CProgressDlg::CProgressDlg(wxWindow* parent, CProgressThread& thread)
    : wxDialog(parent, wxID_ANY, "Progress", wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSYSTEM_MENU),
      thread_(thread),
      flush_timer_(*this) {
  status_ = new wxTextCtrl(this, kStatusId, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                           wxTE_MULTILINE | wxTE_READONLY | wxTE_BESTWRAP);
  gauge_ = new wxGauge(this, kGaugeId, 100);
  continue_ = new wxButton(this, kContinueId, "Co&ntinue");
  continue_->Disable();
  cancel_ = new wxButton(this, wxID_CANCEL, "Cancel");

  auto* const buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  buttons->Add(continue_, 0, wxRIGHT, FromDIP(8));
  buttons->Add(cancel_);
  auto* const sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(status_, 1, wxEXPAND | wxALL, FromDIP(8));
  sizer->Add(gauge_, 0, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(8));
  sizer->Add(buttons, 0, wxEXPAND | wxALL, FromDIP(8));
  SetSizer(sizer);
  SetSize(ConvertDialogToPixels(wxSize(260, 110)));
  CentreOnParent();

  Bind(wxEVT_INIT_DIALOG, &CProgressDlg::OnInitDialog, this);
  continue_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressContinue(); });
  cancel_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressCancel(); });
  // The window's close box and Esc ask to cancel; the dialog never leaves a worker behind.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { PressCancel(); });
  // With no escape id, Esc does not end the dialog by itself; the hook below turns Esc into
  // PressCancel and passes every other key on with Skip.
  SetEscapeId(wxID_NONE);
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE)
      PressCancel();
    else
      event.Skip();
  });
}

CProgressDlg::~CProgressDlg() {
  // If the dialog is destroyed before FinishedEvent was handled, this blocks until the worker's
  // Run returns.
  if (worker_.joinable()) worker_.join();
}

void CProgressDlg::OnInitDialog(wxInitDialogEvent& event) {
  event.Skip();
  // Initialisation can come more than once; a worker that was already started, or has finished, is
  // not started again.
  if (worker_.joinable() || finished_) return;
  worker_ = std::thread([this] {
    try {
      thread_.Run(*this);
    } catch (...) {
      // A worker that fails outside its own handling still ends; the dialog then stays
      // to tell the user, who would otherwise see the work vanish without a word.
      worker_failure_ = PlainEscapedFailure(std::current_exception());
      // If PlainEscapedFailure gives no text, worker_failure_ stays empty: nothing is logged, and
      // the dialog ends as it would after a success.
      if (worker_failure_) support::log_error(kProgressTarget, "a progress worker failed: {}", *worker_failure_);
    }
    // The worker's last word; nothing it posted can follow it.
    Post(FinishedEvent{});
  });
}

void CProgressDlg::Post(ProgressEvent event) {
  // mutable, because Handle takes the event by non-const reference so that it can keep a wait's
  // signal.
  CallAfter([this, event = std::move(event)]() mutable { Handle(event); });
}

void CProgressDlg::RegisterCancel(std::shared_ptr<ProgressCallback> callback) { cancels_.Register(std::move(callback)); }

void CProgressDlg::ArmFlushTimer(ProgressFlusher flusher) { flush_timer_.Arm(std::move(flusher)); }

void CProgressDlg::Handle(ProgressEvent& event) {
  std::visit(
      [this](auto& message) {
        using Message = std::decay_t<decltype(message)>;
        if constexpr (std::is_same_v<Message, ShowTextEvent>) {
          status_->ChangeValue(wxString(message.text));
        } else if constexpr (std::is_same_v<Message, SetRangeEvent>) {
          // Each bar change updates ProgressBarState first, then copies its gauge range and value
          // to the control.
          bar_.SetRange(message.low, message.high);
          ShowBar();
        } else if constexpr (std::is_same_v<Message, SetPositionEvent>) {
          bar_.position = message.position;
          ShowBar();
        } else if constexpr (std::is_same_v<Message, StepItEvent>) {
          bar_.Step();
          ShowBar();
        } else if constexpr (std::is_same_v<Message, SetToTopEvent>) {
          bar_.SetToTop();
          ShowBar();
        } else if constexpr (std::is_same_v<Message, WaitForContinueEvent>) {
          // A wait that arrives after Cancel is answered at once, so the worker is not left
          // blocked on a question that will not be asked.
          if (cancels_.IsCancelRequested()) {
            message.signal.Signal();
          } else {
            wxBell();
            // The signal is held until Continue, or a Cancel through PressContinue, answers it.
            waiting_ = message.signal;
            continue_->Enable();
            // Without a window manager nothing keeps a dialog above its parent, which a
            // start-up brought forward after it: the question is not left beneath it.
            Raise();
          }
        } else if constexpr (std::is_same_v<Message, FinishedEvent>) {
          OnWorkerFinished();
        }
        // CSV text has no place in this dialog.
      },
      event);
}

void CProgressDlg::ShowBar() {
  gauge_->SetRange(bar_.GaugeRange());
  gauge_->SetValue(bar_.GaugeValue());
}

void CProgressDlg::OnWorkerFinished() {
  // finished_ is set first, so that from here on PressCancel only closes the dialog. FinishedEvent
  // is the worker's last post, so the join waits only for its thread to return.
  finished_ = true;
  if (worker_.joinable()) worker_.join();
  // Stopping the timer here means no flush runs after the worker has ended.
  flush_timer_.Stop();
  // Joined above, the worker's failure is this thread's to read.
  if (worker_failure_) {
    wxBell();
    WaitForClose(wxString::FromUTF8(*worker_failure_));
  } else if (cancels_.IsCancelRequested()) {
    WaitForClose(ProgressText(StringId::Canceled));
  } else {
    // A run that finished without failure or cancel ends the dialog at once, with the same code
    // that a Close press gives.
    EndModal(wxID_CANCEL);
  }
}

void CProgressDlg::WaitForClose(const wxString& status) {
  status_->ChangeValue(status);
  cancel_->SetLabel(ProgressText(StringId::Close));
  cancel_->Enable();
  cancel_->SetFocus();
}

void CProgressDlg::PressContinue() {
  // With no pending wait this does nothing, which also covers a second press.
  if (!waiting_) return;
  waiting_->Signal();
  waiting_.reset();
  DisableKeepingFocusAway(*continue_);
}

void CProgressDlg::PressCancel() {
  // Once the worker has finished, Cancel reads Close and only ends the dialog, and only if it is
  // still modal.
  if (finished_) {
    if (IsModal()) EndModal(wxID_CANCEL);
    return;
  }
  // Only the first press before the end acts: it flags the cancel, then either answers a pending
  // wait (which disables Continue) or disables Cancel; later presses return here.
  if (cancels_.IsCancelRequested()) return;
  cancels_.RequestCancel();
  status_->ChangeValue("Canceling...");
  if (waiting_)
    PressContinue();
  else
    DisableKeepingFocusAway(*cancel_);
}

void CProgressDlg::DisableKeepingFocusAway(wxButton& button) {
  // Focus moves to the status text first, so that it does not stay on a button that is being
  // disabled.
  if (FindFocus() == &button) status_->SetFocus();
  button.Disable();
}

}  // namespace deskmill::gui
