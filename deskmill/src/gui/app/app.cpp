#include "deskmill/src/gui/app/app.h"

#include <google/protobuf/stubs/common.h>
#include <wx/dialog.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "deskmill/src/core/app/app_messages.h"
#include "deskmill/src/core/storage/registry.h"
#include "deskmill/src/core/pool/plain_failure.h"
#include "deskmill/src/core/pool/server_pool_start.h"
#include "deskmill/src/gui/app/app_events.h"
#include "deskmill/src/gui/app/main_frame.h"
#include "support/src/log.h"

namespace deskmill::gui {
namespace {

// Set, message boxes are recorded in this file instead of shown: the GUI tests answer
// every question this way. (What is opened they record with an xdg-open of their own on
// the PATH, which the program finds as it finds the desktop's.)
constexpr char kRecordVariable[] = "NUMBRELL_RECORD_SHELL";
// "no" beside it, questions are answered No instead of Yes.
constexpr char kRecordAnswerVariable[] = "NUMBRELL_RECORD_ANSWER";

// An assertion dialog would wait for a click that never comes in CI or a headless run.
void PrintAssertionAndStop(const wxString& file, int line, const wxString& function, const wxString& condition,
                           const wxString& message) {
  std::fprintf(stderr, "Assertion failed in %s, line %d (%s):\n%s%s%s\n", file.utf8_str().data(), line,
               function.utf8_str().data(), condition.utf8_str().data(), message.empty() ? "" : ": ",
               message.utf8_str().data());
  std::abort();
}

// The one thing a signal handler may do; the GUI thread acts on it.
volatile std::sig_atomic_t termination_requested = 0;

void NoteTermination(int /*signal*/) { termination_requested = 1; }

constexpr int kSignalCheckMilliseconds = 100;

// The modal dialog opened last, if one is running: it holds the event loop that the
// program's own close would have to end.
wxDialog* RunningModalDialog() {
  wxDialog* running = nullptr;
  for (wxWindow* const window : wxTopLevelWindows) {
    if (auto* const dialog = dynamic_cast<wxDialog*>(window); dialog != nullptr && dialog->IsModal()) running = dialog;
  }
  return running;
}

// Brings the window forward the way the desktop notices: minimised first, then restored.
void BringForward(wxFrame& frame) {
  if (!frame.IsIconized()) frame.Iconize(true);
  frame.Iconize(false);
  frame.Raise();
}

}  // namespace

void NoteTerminationRequests() {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) std::signal(signal, NoteTermination);
}

NumbrellApp::NumbrellApp() : signal_check_(this) { wxSetAssertHandler(PrintAssertionAndStop); }

bool NumbrellApp::OnInit() {
  // The toolkit takes the user's locale; PDF numbers, templates and JSON never take a
  // decimal comma from it.
  std::setlocale(LC_NUMERIC, "C");

  if (const char* record = std::getenv(kRecordVariable); record != nullptr && record[0] != '\0') {
    const char* const answer = std::getenv(kRecordAnswerVariable);
    messages_ = std::make_unique<RecordedMessages>(record, answer == nullptr || std::string_view(answer) != "no");
  } else {
    messages_ = std::make_unique<DialogMessages>();
  }
  // Without an opener a click would do nothing visible: the user learns what could not
  // be opened and where it is. The launcher is gone before this application object.
  launcher_ = std::make_unique<XdgOpenLauncher>([this](const OpenFailure& failure) {
    CallAfter([this, failure] {
      messages_->Show(wxString::FromUTF8(CannotOpenMessage(failure)), wxOK | wxICON_EXCLAMATION);
    });
  });

  auto* const frame = new CMainFrame({GetSettingsRegistry(), *messages_, *launcher_, servers_},
                                     [this] { StopInstanceWatcher(); });  // owned by wx once shown
  SetTopWindow(frame);
  // Once the first window is on the screen, which a desktop's window manager may hold
  // back after Show, so that a failure is told over it.
  frame->Bind(wxEVT_SHOW, [this, frame](wxShowEvent& event) {
    if (event.IsShown() && event.GetEventObject() == frame) CallAfter([this] { StartServerPoolOnce(); });
    event.Skip();
  });
  frame->Show();
  StartInstanceWatcher(*frame);

  Bind(wxEVT_TIMER, [](wxTimerEvent&) {
    if (termination_requested == 0) return;
    // A modal dialog is closed first, as its Cancel or Close button would (a check's
    // progress dialog takes two: one cancels the check, one closes it); the request
    // stays until none is left, else the session's end would wait on an unanswered
    // question for ever.
    if (wxDialog* const dialog = RunningModalDialog()) {
      dialog->Close();
      return;
    }
    termination_requested = 0;
    if (auto* const main_window = dynamic_cast<CMainFrame*>(wxTheApp->GetTopWindow()))
      main_window->CloseAtSessionEnd();
  });
  signal_check_.Start(kSignalCheckMilliseconds);
  return true;
}

void NumbrellApp::SetInstanceSignal(std::optional<platform::InstanceSignal> signal) {
  instance_signal_.reset();
  if (signal) instance_signal_.emplace(std::move(*signal));
}

void NumbrellApp::StartInstanceWatcher(wxFrame& frame) {
  if (!instance_signal_) return;
  // The watcher's thread never touches a window: each step is queued for this thread.
  // The watcher is stopped before the frame is destroyed.
  InstanceWatcher::Callbacks callbacks{
      .request_waiting = [&frame] { PostAppMessage(frame, kCommandLineRequest); },
      .bring_forward = [&frame] { frame.CallAfter([&frame] { BringForward(frame); }); },
  };
  watcher_ = std::make_unique<InstanceWatcher>(std::move(*instance_signal_), GetSettingsRegistry(), callbacks);
  instance_signal_.reset();
}

void NumbrellApp::StopInstanceWatcher() {
  if (watcher_) watcher_->Stop();
}

void NumbrellApp::StartServerPoolOnce() {
  StartServerPool([this] { servers_.Get(); },
                  [this](const std::string& why) {
                    messages_->Show(wxString::FromUTF8(why), wxOK | wxICON_EXCLAMATION);
                  });
}

bool NumbrellApp::OnExceptionInMainLoop() {
  TellEscapedFailure();
  return true;
}

void NumbrellApp::OnUnhandledException() { TellEscapedFailure(); }

void NumbrellApp::TellEscapedFailure() {
  const std::optional<std::string> text = PlainEscapedFailure(std::current_exception());
  if (!text) return;
  support::log_error("deskmill::app", "a failure reached the event loop: {}", *text);
  if (messages_) messages_->Show(wxString::FromUTF8(*text), wxOK | wxICON_ERROR);
}

int NumbrellApp::OnExit() {
  StopInstanceWatcher();
  watcher_.reset();
  google::protobuf::ShutdownProtobufLibrary();
  return wxApp::OnExit();
}

}  // namespace deskmill::gui
