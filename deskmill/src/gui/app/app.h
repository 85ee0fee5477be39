#pragma once

#include <wx/app.h>
#include <wx/timer.h>

#include <memory>
#include <optional>

#include "deskmill/src/core/app/instance_watcher.h"
#include "deskmill/src/core/app/shell_launcher.h"
#include "deskmill/src/core/pool/server_pool_source.h"
#include "deskmill/src/gui/app/message_service.h"
#include "platform/src/single_instance.h"

namespace deskmill::gui {

// A session ending or a Ctrl+C in the terminal closes the window the ordinary way, also
// when it comes while the program is still starting.
void NoteTerminationRequests();

class NumbrellApp : public wxApp {
 public:
  NumbrellApp();
  bool OnInit() override;
  int OnExit() override;
  // The one place where a failure that no handler caught reaches the user: in plain
  // words, after which the window goes on (or, out of the loop, the program ends).
  bool OnExceptionInMainLoop() override;
  void OnUnhandledException() override;

  // The running instance's end of the signal of later starts; none leaves this process
  // deaf to them. Given before the toolkit starts.
  void SetInstanceSignal(std::optional<platform::InstanceSignal> signal);

 private:
  void StartInstanceWatcher(wxFrame& frame);
  void StopInstanceWatcher();
  void StartServerPoolOnce();
  void TellEscapedFailure();

  std::optional<platform::InstanceSignal> instance_signal_;
  std::unique_ptr<InstanceWatcher> watcher_;
  // Ends its servers as the program ends, after every window.
  ServerPoolSource servers_;
  std::unique_ptr<MessageService> messages_;
  std::unique_ptr<ShellLauncher> launcher_;
  // Looks for a termination signal noted by its handler, which may do no more than note it.
  wxTimer signal_check_;
};

}  // namespace deskmill::gui

