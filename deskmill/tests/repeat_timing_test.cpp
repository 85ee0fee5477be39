/*
 * Steps RepeatTiming by hand, with no real timer. Press returns the first delay, or nothing while
 * the button is already held. Each OnTimer is told whether the pointer is still on the button and
 * returns a Tick saying whether to post the command, restart the timer with a new interval, or
 * stop.
 */
#include "deskmill/src/core/pages/repeat_timing.h"

#include <gtest/gtest.h>

namespace deskmill {
namespace {

using std::chrono::milliseconds;

// Delay setting 1 gives 500 ms. The first tick posts and restarts at the interval set by rate 31,
// and later ticks post at that interval without restarting.
TEST(RepeatTiming, FirstCommandAtOnceSecondAfterTheDelayThenAtTheRepeatRate) {
  RepeatTiming timing(1, 31);
  EXPECT_EQ(timing.Press(), milliseconds(500));
  const RepeatTiming::Tick first = timing.OnTimer(true);
  EXPECT_TRUE(first.post_command);
  EXPECT_EQ(first.restart_with, milliseconds(28)) << "400 - 12 x 31";
  const RepeatTiming::Tick later = timing.OnTimer(true);
  EXPECT_TRUE(later.post_command);
  EXPECT_FALSE(later.restart_with);
  EXPECT_FALSE(later.stop);
}

TEST(RepeatTiming, SettingsSpanTheirRanges) {
  // Delay settings 0 and 3 give 250 and 1000 ms; rate 0 gives 400 ms, which is 400 - 12 x 0.
  EXPECT_EQ(RepeatTiming(0, 0).Press(), milliseconds(250));
  EXPECT_EQ(RepeatTiming(3, 0).Press(), milliseconds(1000));
  RepeatTiming slow(0, 0);
  slow.Press();
  EXPECT_EQ(slow.OnTimer(true).restart_with, milliseconds(400));
}

TEST(RepeatTiming, PointerOffTheButtonStopsAndReleasesIt) {
  RepeatTiming timing(1, 31);
  timing.Press();
  timing.OnTimer(true);
  const RepeatTiming::Tick off = timing.OnTimer(false);
  EXPECT_FALSE(off.post_command);
  EXPECT_TRUE(off.stop);
  EXPECT_FALSE(timing.IsHeld());
  EXPECT_EQ(timing.Press(), milliseconds(500)) << "a new press starts over";
}

TEST(RepeatTiming, APressWhileHeldDoesNothingAndReleaseEndsTheHold) {
  RepeatTiming timing(1, 31);
  timing.Press();
  // While the button is held, Press returns an empty optional. Release returns true only for the
  // call that ends the hold.
  EXPECT_FALSE(timing.Press());
  EXPECT_TRUE(timing.Release());
  EXPECT_FALSE(timing.Release());
  EXPECT_FALSE(timing.OnTimer(true).post_command) << "a tick after the release posts nothing";
}

}  // namespace
}  // namespace deskmill
