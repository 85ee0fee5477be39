/*
 * Tests Event and wait_ready. Setting an event twice leaves it set until a single reset, and its
 * descriptor is close-on-exec. wait_ready ends with TimedOut, Ready or Woken, depending on which
 * comes first: the time limit, the watched descriptor, or the event.
 */
#include "platform/src/event.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <thread>

namespace platform {
namespace {

class PipeFds {
 public:
  PipeFds() { EXPECT_EQ(::pipe2(fds_, O_CLOEXEC), 0); }
  ~PipeFds() {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  int read_end() const { return fds_[0]; }
  int write_end() const { return fds_[1]; }

 private:
  int fds_[2];
};

TEST(Event, StaysSetUntilReset) {
  const Event event;
  EXPECT_FALSE(event.is_set());
  event.set();
  event.set();
  EXPECT_TRUE(event.is_set());
  EXPECT_TRUE(event.is_set());
  event.reset();
  EXPECT_FALSE(event.is_set());
  EXPECT_TRUE(::fcntl(event.fd(), F_GETFD) & FD_CLOEXEC);
}

TEST(Event, AWaitEndsOnReadinessOnTheEventOrOnItsTimeLimit) {
  const PipeFds pipe;
  const Event wake;
  EXPECT_EQ(wait_ready(pipe.read_end(), POLLIN, &wake, 0).value(), WaitResult::TimedOut);
  EXPECT_EQ(wait_ready(pipe.write_end(), POLLOUT, &wake, -1).value(), WaitResult::Ready);

  // Another thread sets the event while the read end has no data, so only the event can end this
  // wait.
  std::thread setter([&wake] { wake.set(); });
  EXPECT_EQ(wait_ready(pipe.read_end(), POLLIN, &wake, -1).value(), WaitResult::Woken);
  setter.join();

  ASSERT_EQ(::write(pipe.write_end(), "x", 1), 1);
  wake.reset();
  // With no event given, only the descriptor can end the wait, and the byte written above makes it
  // ready.
  EXPECT_EQ(wait_ready(pipe.read_end(), POLLIN, nullptr, -1).value(), WaitResult::Ready);
}

}  // namespace
}  // namespace platform
