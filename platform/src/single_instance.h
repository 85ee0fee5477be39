#pragma once

// What makes a program a single instance: a lock file and a socket in the runtime folder
// of the pipes. The running instance holds the lock and listens; a later one finds the
// lock taken, connects and sends one byte to wake it. The kernel drops the lock of a
// process that has died, and a socket file left behind by it is replaced, so a crash
// never stops the next start.
//
// A program whose files live in one folder (its settings) is one instance per folder
// too, whatever runtime folder a process has (a second login session has its own): the
// instance also locks a file in that folder, which names its socket, so that a later
// start from another session finds it there.

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/src/event.h"
#include "platform/src/pipe.h"
#include "platform/src/unique_fd.h"
#include "support/src/result.h"

namespace platform {

class InstanceSignal {
 public:
  // The running instance's end of `name`, when this process is the first to ask; none
  // when another process holds it, in the runtime folder or in `place` (a folder; none
  // for the runtime folder alone). A place where no lock can be made (a read-only
  // folder) leaves the claim to the runtime folder.
  static support::IoResult<std::optional<InstanceSignal>> claim(std::string_view name,
                                                               const std::filesystem::path& place = {});

  InstanceSignal(InstanceSignal&&) noexcept = default;
  InstanceSignal& operator=(InstanceSignal&&) = delete;
  InstanceSignal(const InstanceSignal&) = delete;
  InstanceSignal& operator=(const InstanceSignal&) = delete;
  ~InstanceSignal() = default;

  // Waits until a later instance sets the signal (true) or `stop` is set (false).
  support::IoResult<bool> wait(const Event& stop);

 private:
  InstanceSignal(UniqueFd place_lock, UniqueFd lock, PipeListener listener)
      : place_lock_(std::move(place_lock)), lock_(std::move(lock)), listener_(std::move(listener)) {}

  UniqueFd place_lock_;
  UniqueFd lock_;
  PipeListener listener_;
};

// Sets the signal of the instance that holds `name`: the one that holds the lock in
// `place` when one does, else the one of this runtime folder. An instance that has only
// just taken the lock may not listen yet: connecting is tried again for a short while.
support::IoResult<void> set_instance_signal(std::string_view name, const std::filesystem::path& place = {});

}  // namespace platform
