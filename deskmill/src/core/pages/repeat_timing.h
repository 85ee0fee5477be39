#pragma once

#include <chrono>
#include <optional>

namespace deskmill {

// The keyboard's repeat settings on the scale RepeatTiming takes: delay 0 to 3, speed 0
// to 31. The Linux desktops offer no portable way to read them, so the usual values
// stand: delay 1, speed 31.
inline constexpr int kUsualKeyboardDelay = 1;
inline constexpr int kUsualKeyboardSpeed = 31;

// When a held button repeats its command, in the steps of a press, timer ticks and a
// release: the command at the press, again after the keyboard delay, then at the
// keyboard repeat rate while the pointer stays on the pushed button.
class RepeatTiming {
 public:
  using Milliseconds = std::chrono::milliseconds;

  RepeatTiming(int delay_setting, int speed_setting);

  // The press posts the command; the timer starts with the returned period. Nothing
  // when the button is already held.
  std::optional<Milliseconds> Press();

  struct Tick {
    bool post_command = false;
    std::optional<Milliseconds> restart_with;  // the timer's new period; none keeps it
    bool stop = false;                          // stop the timer and show the button up
  };
  Tick OnTimer(bool pointer_on_pushed_button);

  // A release or the pointer leaving: whether a timer was running and must stop.
  bool Release();

  bool IsHeld() const { return phase_ != Phase::kIdle; }

 private:
  enum class Phase { kIdle, kFirstWait, kRepeating };

  const Milliseconds first_;
  const Milliseconds period_;
  Phase phase_ = Phase::kIdle;
};

}  // namespace deskmill
