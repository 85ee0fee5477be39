/*
 * Keeps a flag in an eventfd counter: set adds one, reset drains the whole counter with one read,
 * and is_set and wait_ready poll for readability, which the counter shows while it is above zero.
 * The descriptor does not block, so resetting an unset event returns EAGAIN at once instead of
 * waiting.
 */
#include "platform/src/event.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace platform {

Event::Event() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (fd_ < 0) {
    std::perror("eventfd");
    std::abort();
  }
}

Event::~Event() { ::close(fd_); }

void Event::set() const {
  const std::uint64_t one = 1;
  // A counter already near its maximum refuses the add; it is set either way.
  while (::write(fd_, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void Event::reset() const {
  std::uint64_t count = 0;
  while (::read(fd_, &count, sizeof count) < 0 && errno == EINTR) {
  }
}

bool Event::is_set() const {
  pollfd probe{fd_, POLLIN, 0};
  return ::poll(&probe, 1, 0) > 0;
}

support::IoResult<WaitResult> wait_ready(int fd, short events, const Event* wake, int timeout_ms) {
  pollfd watched[2] = {{fd, events, 0}, {wake != nullptr ? wake->fd() : -1, POLLIN, 0}};
  for (;;) {
    // Only the first entry is polled when no event is given.
    const int count = ::poll(watched, wake != nullptr ? 2 : 1, timeout_ms);
    if (count < 0) {
      if (errno == EINTR) continue;
      return support::IoError::from_errno(errno);
    }
    if (count == 0) return WaitResult::TimedOut;
    // The event is checked first, so when both entries report in the same poll the result is
    // Woken.
    if (wake != nullptr && watched[1].revents != 0) return WaitResult::Woken;
    return WaitResult::Ready;
  }
}

}  // namespace platform
