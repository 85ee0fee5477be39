#pragma once

#include <functional>
#include <thread>

#include "deskmill/src/core/storage/registry.h"
#include "platform/src/event.h"
#include "platform/src/single_instance.h"

namespace deskmill {

// The running instance's thread that waits for later starts. Each one has left its
// request in the settings store (or none, for a plain second start) and set the
// signal; the watcher hands the request to the main window and brings the window
// forward, except for an undo, which stays in the background. It never touches a window
// itself: both callbacks must queue their work for the GUI thread.
class InstanceWatcher {
 public:
  struct Callbacks {
    std::function<void()> request_waiting;
    std::function<void()> bring_forward;
  };

  InstanceWatcher(platform::InstanceSignal signal, CRWRegistry& registry, Callbacks callbacks);
  // Stops as Stop does.
  ~InstanceWatcher();
  InstanceWatcher(const InstanceWatcher&) = delete;
  InstanceWatcher& operator=(const InstanceWatcher&) = delete;

  // Ends the wait and joins the thread; a second call does nothing.
  void Stop();

 private:
  void Run();

  platform::InstanceSignal signal_;
  CRWRegistry& registry_;
  const Callbacks callbacks_;
  platform::Event stop_;
  std::thread thread_;
};

}  // namespace deskmill
