#pragma once

#include <optional>

#include "platform/src/single_instance.h"

namespace deskmill {

// The name of the running instance's signal. A later start of any installed version
// finds the running instance by it, so it stays the same from version to version.
inline constexpr std::string_view kInstanceSignalName = "Numbrell.TWK";

struct InstanceStart {
  // Another instance runs and was signalled: this process has nothing more to do.
  bool handed_over = false;
  // Whether the hand-over reached the running instance.
  bool signal_delivered = false;
  // This process runs; without a signal (its folder unusable) it receives no requests.
  std::optional<platform::InstanceSignal> signal;
};

// Becomes the running instance, or signals the one that runs. A request of the command
// line is written to the settings store before this, so either instance finds it. One
// instance per user and settings folder: two programs that both wrote the settings file
// and its journal of renames would each lose the other's, so a start from another login
// session (another runtime folder) hands over to the one that runs too.
InstanceStart ClaimOrHandOver();

}  // namespace deskmill
