#include "platform/src/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace platform {
namespace {

using support::IoError;
using support::IoResult;

// How long a later instance keeps trying to reach one that holds the lock but does not
// listen yet; the running instance starts to listen right after taking the lock.
constexpr int kConnectAttempts = 40;
constexpr auto kConnectPause = std::chrono::milliseconds(25);

constexpr int kClientByteWaitMs = 1000;

std::string LockName(std::string_view name) { return std::string(name) + ".lock"; }

}  // namespace

IoResult<std::optional<InstanceSignal>> InstanceSignal::claim(std::string_view name) {
  const std::filesystem::path lock_path = TRY(pipe_path(LockName(name)));
  UniqueFd lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (lock.get() < 0) return IoError::from_errno(errno);
  while (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return std::optional<InstanceSignal>();
    if (errno != EINTR) return IoError::from_errno(errno);
  }
  PipeListener listener = TRY(PipeListener::create(name));
  return std::optional<InstanceSignal>(InstanceSignal(std::move(lock), std::move(listener)));
}

IoResult<bool> InstanceSignal::wait(const Event& stop) {
  for (;;) {
    if (TRY(wait_ready(listener_.fd(), POLLIN, &stop, -1)) == WaitResult::Woken) return false;
    std::optional<PipeStream> client = TRY(listener_.accept_ready());
    if (!client) continue;  // a client of another user, turned away
    // The byte only marks the signal; a client that closes without it, or keeps silent,
    // has set it too, and is never waited for long.
    if (TRY(wait_ready(client->fd(), POLLIN, &stop, kClientByteWaitMs)) == WaitResult::Ready) {
      std::array<std::uint8_t, 1> byte{};
      (void)client->read(byte);
    }
    return true;
  }
}

IoResult<void> set_instance_signal(std::string_view name) {
  for (int attempt = 1;; ++attempt) {
    IoResult<PipeStream> stream = connect_pipe(name);
    if (stream.ok()) {
      const std::array<std::uint8_t, 1> byte{1};
      return stream.value().write_all(byte);
    }
    const int error = stream.error().os_errno;
    if (attempt == kConnectAttempts || (error != ENOENT && error != ECONNREFUSED)) return std::move(stream).error();
    std::this_thread::sleep_for(kConnectPause);
  }
}

}  // namespace platform
