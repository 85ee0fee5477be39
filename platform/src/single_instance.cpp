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

// Takes the lock without waiting: false when another process holds it.
IoResult<bool> lock_now(int fd, int operation) {
  while (::flock(fd, operation | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return false;
    if (errno != EINTR) return IoError::from_errno(errno);
  }
  return true;
}

// The lock file of `place` holds the path of the holder's socket and nothing else.
bool name_socket(int fd, const std::filesystem::path& socket) {
  const std::string text = socket.string();
  return ::ftruncate(fd, 0) == 0 && ::pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
}

// The pipe of the instance that holds the lock in `place`, or `name` in this runtime
// folder when none does. ENOENT while the holder has yet to name its socket.
IoResult<std::string> holder_pipe(std::string_view name, const std::filesystem::path& place) {
  if (place.empty()) return std::string(name);
  const UniqueFd lock(::open((place / LockName(name)).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (lock.get() < 0 || TRY(lock_now(lock.get(), LOCK_SH))) return std::string(name);
  std::string socket(kLongestPipePath + 1, '\0');
  const ssize_t got = ::pread(lock.get(), socket.data(), socket.size(), 0);
  if (got <= 0) return IoError::from_errno(ENOENT);
  socket.resize(static_cast<std::size_t>(got));
  return socket;
}

IoResult<PipeStream> connect_holder(std::string_view name, const std::filesystem::path& place) {
  const std::string pipe = TRY(holder_pipe(name, place));
  return connect_pipe(pipe);
}

}  // namespace

IoResult<std::optional<InstanceSignal>> InstanceSignal::claim(std::string_view name,
                                                             const std::filesystem::path& place) {
  UniqueFd place_lock;
  // A place that holds no lock (read-only, or a file system without locks) leaves the
  // claim to the runtime folder.
  if (!place.empty())
    place_lock = UniqueFd(::open((place / LockName(name)).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (place_lock.get() >= 0) {
    const IoResult<bool> locked = lock_now(place_lock.get(), LOCK_EX);
    if (!locked.ok()) place_lock.reset();
    else if (!locked.value()) return std::optional<InstanceSignal>();
  }
  const std::filesystem::path lock_path = TRY(pipe_path(LockName(name)));
  UniqueFd lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (lock.get() < 0) return IoError::from_errno(errno);
  if (!TRY(lock_now(lock.get(), LOCK_EX))) return std::optional<InstanceSignal>();
  PipeListener listener = TRY(PipeListener::create(name));
  // A lock whose holder cannot be found would keep every later start out.
  if (place_lock.get() >= 0 && !name_socket(place_lock.get(), listener.path())) place_lock.reset();
  return std::optional<InstanceSignal>(InstanceSignal(std::move(place_lock), std::move(lock), std::move(listener)));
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

IoResult<void> set_instance_signal(std::string_view name, const std::filesystem::path& place) {
  for (int attempt = 1;; ++attempt) {
    IoResult<PipeStream> stream = connect_holder(name, place);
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
