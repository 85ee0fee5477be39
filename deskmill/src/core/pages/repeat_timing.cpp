/*
 * Turns a held button into a machine with three phases. Press moves from idle to the first wait,
 * the first tick with the pointer still on the button moves to repeating at the shorter period,
 * and a release or the pointer leaving returns to idle.
 */
#include "deskmill/src/core/pages/repeat_timing.h"

namespace deskmill {

// Delay 1 gives a first wait of 500 ms; speed 31 gives a period of 400 - 372 = 28 ms, and speed 0
// gives 400 ms.
RepeatTiming::RepeatTiming(int delay_setting, int speed_setting)
    : first_(delay_setting * 250 + 250), period_(400 - speed_setting * 12) {}

std::optional<RepeatTiming::Milliseconds> RepeatTiming::Press() {
  if (phase_ != Phase::kIdle) return std::nullopt;
  phase_ = Phase::kFirstWait;
  return first_;
}

RepeatTiming::Tick RepeatTiming::OnTimer(bool pointer_on_pushed_button) {
  if (!pointer_on_pushed_button) {
    phase_ = Phase::kIdle;
    return {.stop = true};
  }
  switch (phase_) {
    case Phase::kFirstWait:
      phase_ = Phase::kRepeating;
      return {.post_command = true, .restart_with = period_};
    case Phase::kRepeating: return {.post_command = true};
    case Phase::kIdle: break;
  }
  return {};
}

bool RepeatTiming::Release() {
  const bool was_held = phase_ != Phase::kIdle;
  phase_ = Phase::kIdle;
  return was_held;
}

}  // namespace deskmill
