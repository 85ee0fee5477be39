// numbrell: the desktop program.
#include <wx/app.h>
#include <wx/log.h>

#include <cstdio>
#include <string>
#include <vector>

#include "deskmill/src/core/app/command_line.h"
#include "deskmill/src/core/app/command_line_request.h"
#include "deskmill/src/core/app/instance_start.h"
#include "deskmill/src/core/storage/registry.h"
#include "deskmill/src/gui/app/app.h"

wxIMPLEMENT_APP_NO_MAIN(deskmill::gui::NumbrellApp);

namespace {

// What a later start tells its terminal: the running window may be on another display
// or desktop, where the user who started this one does not see it.
std::string HandedOverMessage(const std::string& file) {
  const std::string where = "Numbrell is already running, perhaps on another display or desktop: ";
  return file.empty() ? where + "its window was brought forward there."
                      : where + file + " was handed to its window there.";
}

}  // namespace

int main(int argc, char** argv) {
  deskmill::gui::NoteTerminationRequests();
  deskmill::CommandLineParser parsed;
  parsed.Parse(std::vector<std::string>(argv + 1, argv + argc));
  // Before the instance test, so that the running instance, or this one, finds it. A
  // request that could not be stored is said here, before any window, and ends the start:
  // nothing it asked for would be done.
  const deskmill::RequestStored stored = deskmill::StoreCommandLineRequest(deskmill::GetSettingsRegistry(), parsed);
  if (const std::string refused = deskmill::RequestStoredMessage(stored, parsed.file_name()); !refused.empty()) {
    std::fprintf(stderr, "%s\n", refused.c_str());
    return 2;
  }

  // A later start hands its request over without ever opening the display.
  deskmill::InstanceStart start = deskmill::ClaimOrHandOver();
  if (start.handed_over) {
    if (start.signal_delivered) std::fprintf(stderr, "%s\n", HandedOverMessage(parsed.file_name()).c_str());
    return start.signal_delivered ? 0 : 1;
  }

  auto* const app = new deskmill::gui::NumbrellApp();  // owned by wx from here
  app->SetInstanceSignal(std::move(start.signal));
  wxApp::SetInstance(app);
  // Without a display the toolkit's start fails; its one-line reason must reach the
  // terminal, where a message box could not be shown.
  wxLog::SetActiveTarget(new wxLogStderr());
  return wxEntry(argc, argv);
}
