#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <optional>
#include <string>
#include <thread>

#include "deskmill/src/core/progress/cancel_registry.h"
#include "deskmill/src/core/progress/progress_bar.h"
#include "deskmill/src/core/progress/progress_reporter.h"
#include "deskmill/src/core/progress/progress_thread.h"
#include "deskmill/src/gui/progress/flush_timer.h"

namespace deskmill::gui {

// The modal "Progress" dialog of a worker that has no window of its own (a document
// check, a label sheet): it starts the worker when it opens, shows its status line and
// progress, stops it for the user's answer after a failure, offers Cancel, and closes
// when the worker has finished, unless the user cancelled: then it shows "Canceled" and
// waits for "Close".
class CProgressDlg : public wxDialog, public ProgressSink {
 public:
  CProgressDlg(wxWindow* parent, CProgressThread& thread);
  ~CProgressDlg() override;

  // Called on the worker's thread.
  void Post(ProgressEvent event) override;
  void RegisterCancel(std::shared_ptr<ProgressCallback> callback) override;
  bool AskCanceled() override { return cancels_.IsCancelRequested(); }
  void ArmFlushTimer(ProgressFlusher flusher) override;

  // What the buttons do, for a test that drives the dialog.
  void PressContinue();
  void PressCancel();
  bool IsWaitingForContinue() const { return waiting_.has_value(); }

 private:
  void OnInitDialog(wxInitDialogEvent& event);
  void Handle(ProgressEvent& event);
  void ShowBar();
  void OnWorkerFinished();
  // Shows `status` and turns Cancel into Close, which ends the dialog.
  void WaitForClose(const wxString& status);
  void DisableKeepingFocusAway(wxButton& button);

  CProgressThread& thread_;
  std::thread worker_;
  wxTextCtrl* status_;
  wxGauge* gauge_;
  wxButton* continue_;
  wxButton* cancel_;
  FlushTimer flush_timer_;
  CancelRegistry cancels_;
  std::optional<ContinueSignal> waiting_;
  ProgressBarState bar_;
  bool finished_ = false;
  // Written by the worker before its last word, read once it is joined.
  std::optional<std::string> worker_failure_;
};

}  // namespace deskmill::gui
