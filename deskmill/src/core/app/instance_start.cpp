/*
 * Makes this process the running instance by claiming the named signal for the settings folder,
 * or, when another instance already holds it, sets that signal so the running instance takes over
 * the request. The result tells the caller whether to keep running, and with a signal or without
 * one, or to exit after the hand-over.
 */
#include "deskmill/src/core/app/instance_start.h"

#include "deskmill/src/core/storage/registry.h"
#include "platform/src/folders.h"
#include "support/src/log.h"

namespace deskmill {
namespace {

constexpr std::string_view kInstanceStartTarget = "deskmill::instance";

}  // namespace

InstanceStart ClaimOrHandOver() {
  const std::filesystem::path settings = SettingsFolder();
  // A folder that cannot be made holds no settings either: the runtime folder's claim is all.
  if (const auto made = platform::create_dirs(settings); !made)
    support::log_warn(kInstanceStartTarget, "{}: {}", settings.string(), made.error().text());
  auto claimed = platform::InstanceSignal::claim(kInstanceSignalName, settings);
  if (!claimed.ok()) {
    support::log_warn(kInstanceStartTarget, "running without receiving later starts: {}", claimed.error().message);
    // A failed claim still lets this process run, but with no signal, so no later start can reach
    // it.
    return {};
  }
  // A claim that holds a signal makes this process the running one; an empty claim means another
  // instance holds it, so the code below signals that instance.
  if (claimed.value()) return InstanceStart{.signal = std::move(claimed.value())};
  const auto set = platform::set_instance_signal(kInstanceSignalName, settings);
  if (!set.ok()) support::log_error(kInstanceStartTarget, "the running instance cannot be reached: {}", set.error().message);
  // handed_over is true even when setting the signal failed; the caller tells the two apart by
  // signal_delivered.
  return InstanceStart{.handed_over = true, .signal_delivered = set.ok()};
}

}  // namespace deskmill
