#pragma once

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <array>
#include <optional>

#include "deskmill/src/core/pool/pool_leases.h"
#include "deskmill/src/core/pages/run_page_model.h"
#include "deskmill/src/gui/app/message_service.h"
#include "deskmill/src/gui/app/program_services.h"
#include "deskmill/src/gui/progress/flush_timer.h"

namespace deskmill::gui {

// The wizard's last page: the action, Run and Cancel, the progress bar, the log and its
// exports. Its rules are the model's; the page moves values between the controls and
// the model and carries the workers' events onto the GUI thread.
class CRunPage : public wxPanel, private RunPageView, private ProgressSink {
 public:
  struct Services : ProgramServices {
    // The main view (page changes, the close once idle) and the main frame (Back).
    wxEvtHandler& view;
    wxEvtHandler& frame;
  };

  CRunPage(wxWindow* parent, const Services& services);
  ~CRunPage() override;

  RunPageModel& model() { return model_; }
  wxTextCtrl& logBox() { return *log_; }
  // The command-line stamp mode, kept until the program ends: no label sheet.
  void EnterStampMode();

 private:
  // RunPageView
  void ShowNoDocuments() override;
  void ShowPage(WizardPage page) override;
  bool ConfirmModify(bool& show_again) override;
  void LogAppended(std::wstring_view text) override;
  void LogReplaced() override;
  void StateChanged() override;
  bool AskToGoOn(std::wstring_view question, std::wstring_view caption) override;
  void CloseProgram() override;
  // ProgressSink, called on the workers' threads
  void Post(ProgressEvent event) override;
  void RegisterCancel(std::shared_ptr<ProgressCallback> callback) override;
  bool AskCanceled() override;
  void ArmFlushTimer(ProgressFlusher flusher) override;

  void OnExport();
  // Moves the focus from a button being disabled to `to`.
  void Enable(wxWindow& control, bool enable, wxWindow& focus_to);
  ServerLeases& Servers();

  const Services services_;
  std::optional<PoolLeases> pool_;
  RunPageModel model_;
  std::array<wxRadioButton*, 4> actions_{};
  wxChoice* stocks_;
  wxButton* run_;
  wxButton* cancel_;
  wxGauge* bar_;
  wxTextCtrl* log_;
  wxButton* export_;
  FlushTimer flush_timer_;
};

}  // namespace deskmill::gui
