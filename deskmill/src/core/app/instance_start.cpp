#include "deskmill/src/core/app/instance_start.h"

#include "support/src/log.h"

namespace deskmill {
namespace {

constexpr std::string_view kInstanceStartTarget = "deskmill::instance";

}  // namespace

InstanceStart ClaimOrHandOver() {
  auto claimed = platform::InstanceSignal::claim(kInstanceSignalName);
  if (!claimed.ok()) {
    support::log_warn(kInstanceStartTarget, "running without receiving later starts: {}", claimed.error().message);
    return {};
  }
  if (claimed.value()) return InstanceStart{.signal = std::move(claimed.value())};
  const auto set = platform::set_instance_signal(kInstanceSignalName);
  if (!set.ok())
    support::log_error(kInstanceStartTarget, "the running instance cannot be reached: {}", set.error().message);
  return InstanceStart{.handed_over = true, .signal_delivered = set.ok()};
}

}  // namespace deskmill
