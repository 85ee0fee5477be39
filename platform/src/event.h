#pragma once

#include "support/src/result.h"

// A flag on an eventfd: once set it stays set until reset, and it can be waited for
// together with a socket or a process.
namespace platform {

class Event {
 public:
  Event();  // not set; aborts only when the system has no descriptor left to give
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  ~Event();

  void set() const;
  void reset() const;
  bool is_set() const;
  // Readable while the event is set.
  int fd() const { return fd_; }

 private:
  int fd_;
};

enum class WaitResult { Ready, Woken, TimedOut };

// Waits until `fd` is ready for `events` (POLLIN, POLLOUT), or `wake` (when given) is
// set, or `timeout_ms` passes (negative: no time limit). A descriptor that reports an
// error or a hang-up counts as ready: the read or write that follows tells what
// happened.
support::IoResult<WaitResult> wait_ready(int fd, short events, const Event* wake, int timeout_ms);

}  // namespace platform
