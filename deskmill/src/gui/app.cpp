#include "deskmill/src/gui/app.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "deskmill/src/gui/main_frame.h"

namespace deskmill::gui {
namespace {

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

}  // namespace

NumbrellApp::NumbrellApp() : signal_check_(this) { wxSetAssertHandler(PrintAssertionAndStop); }

bool NumbrellApp::OnInit() {
  auto* const frame = new MainFrame();  // owned by wx once shown
  frame->Show();
  // A session ending or a Ctrl+C in the terminal closes the window the ordinary way.
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) std::signal(signal, NoteTermination);
  Bind(wxEVT_TIMER, [](wxTimerEvent&) {
    if (termination_requested == 0) return;
    termination_requested = 0;
    if (wxWindow* const main_window = wxTheApp->GetTopWindow()) main_window->Close();
  });
  signal_check_.Start(kSignalCheckMilliseconds);
  return true;
}

}  // namespace deskmill::gui
