#include "platform/src/pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "platform/src/unique_fd.h"
#include "support/src/log.h"
#include "support/src/random_text.h"

namespace platform {
namespace {

using support::IoError;
using support::IoResult;

constexpr std::string_view kPipeTarget = "platform::pipe";

IoError last_error() { return IoError::from_errno(errno); }

IoResult<sockaddr_un> socket_address(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.native().size() >= sizeof address.sun_path) return IoError::from_errno(ENAMETOOLONG);
  std::memcpy(address.sun_path, path.c_str(), path.native().size() + 1);
  return address;
}

IoResult<int> new_socket(int flags = 0) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | flags, 0);
  if (fd < 0) return last_error();
  return fd;
}

// Whether the other end runs as this user. A peer of another user is refused.
IoResult<bool> peer_is_same_user(int fd) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return last_error();
  return credentials.uid == ::geteuid();
}

IoResult<int> connect_to(const std::filesystem::path& path) {
  const sockaddr_un address = TRY(socket_address(path));
  UniqueFd fd(TRY(new_socket()));
  while (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    if (errno != EINTR) return last_error();
  }
  return fd.release();
}

// Whether a socket is bound at `path`, asked without connecting to it: a server that
// serves one client would take a probing connection for its client, and end with it.
// A datagram socket cannot connect to a stream socket: the system tells one that lives
// (EPROTOTYPE) from a socket file that nothing is bound to any more (ECONNREFUSED).
IoResult<bool> socket_is_bound(const std::filesystem::path& path) {
  const sockaddr_un address = TRY(socket_address(path));
  const UniqueFd probe(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (probe.get() < 0) return last_error();
  if (::connect(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
  if (errno == EPROTOTYPE) return true;
  if (errno == ECONNREFUSED) return false;
  return last_error();
}

// A socket file whose server has gone is bound to no socket; only then is it ours to
// replace.
IoResult<void> remove_stale_socket(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return {};
    return last_error();
  }
  if (!S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid()) return IoError::from_errno(EADDRINUSE);
  if (TRY(socket_is_bound(path))) return IoError::from_errno(EADDRINUSE);
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return last_error();
  return {};
}

// Binds `fd` at `path` with mode 0600. The mode is set after the bind rather than
// through the umask, which is the whole process's and would change under the other
// threads' feet; nobody can connect before the socket listens.
IoResult<void> bind_private(int fd, const std::filesystem::path& path) {
  const sockaddr_un address = TRY(socket_address(path));
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return last_error();
  if (::chmod(path.c_str(), 0600) != 0) {
    const IoError error = last_error();
    ::unlink(path.c_str());
    return error;
  }
  return {};
}

// Moves the listening socket file to its name without replacing anything there. A
// stale socket in the way is removed once; a live one is left alone.
IoResult<void> publish_socket(const std::filesystem::path& from, const std::filesystem::path& to) {
  for (int attempt = 0;; ++attempt) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
    if (errno != EEXIST || attempt > 0) return last_error();
    TRY(remove_stale_socket(to));
  }
}

}  // namespace

std::filesystem::path default_pipe_folder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/')
    return std::filesystem::path(runtime) / "numbrell";
  return short_pipe_folder();
}

std::filesystem::path short_pipe_folder() {
  return std::filesystem::path("/tmp") / ("numbrell-" + std::to_string(::geteuid()));
}

IoResult<void> ensure_private_folder(const std::filesystem::path& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return last_error();
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) return last_error();
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0)
    return IoError::with_kind(support::IoKind::PermissionDenied,
                              "pipe folder " + folder.string() +
                                  " is not a private folder of this user (os error 13)");
  return {};
}

IoResult<std::filesystem::path> pipe_path(std::string_view name) {
  if (name.find('/') != std::string_view::npos) return std::filesystem::path(name);
  if (name.empty() || name == "." || name == "..")
    return IoError::with_kind(support::IoKind::InvalidInput,
                              "invalid pipe name \"" + std::string(name) + "\"");
  const std::filesystem::path folder = default_pipe_folder();
  TRY(ensure_private_folder(folder));
  return folder / name;
}

PipeStream::PipeStream(PipeStream&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

PipeStream& PipeStream::operator=(PipeStream&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

PipeStream::~PipeStream() {
  if (fd_ >= 0) ::close(fd_);
}

IoResult<std::size_t> PipeStream::read(std::span<std::uint8_t> buffer) {
  for (;;) {
    const ssize_t got = ::recv(fd_, buffer.data(), buffer.size(), 0);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno == EINTR) continue;
    // The other end has gone with data unread: the end of the data, as a plain close is.
    if (errno == ECONNRESET) return std::size_t{0};
    return last_error();
  }
}

IoResult<std::size_t> PipeStream::write(std::span<const std::uint8_t> bytes) {
  for (;;) {
    const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent >= 0) return static_cast<std::size_t>(sent);
    if (errno == EINTR) continue;
    return last_error();
  }
}

IoResult<void> PipeStream::write_all(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const std::size_t sent = TRY(write(bytes));
    if (sent == 0) return IoError::with_kind(support::IoKind::Other, "failed to write whole buffer");
    bytes = bytes.subspan(sent);
  }
  return {};
}

IoResult<std::optional<std::size_t>> PipeStream::read_nowait(std::span<std::uint8_t> buffer) {
  for (;;) {
    const ssize_t got = ::recv(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (got >= 0) return std::optional<std::size_t>(static_cast<std::size_t>(got));
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return std::optional<std::size_t>();
    if (errno == ECONNRESET) return std::optional<std::size_t>(0);
    return last_error();
  }
}

IoResult<std::optional<std::size_t>> PipeStream::write_nowait(std::span<const std::uint8_t> bytes) {
  for (;;) {
    const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent >= 0) return std::optional<std::size_t>(static_cast<std::size_t>(sent));
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return std::optional<std::size_t>();
    return last_error();
  }
}

IoResult<PipeStream> connect_pipe(std::string_view name) {
  const std::filesystem::path path = TRY(pipe_path(name));
  PipeStream stream(TRY(connect_to(path)));
  if (!TRY(peer_is_same_user(stream.fd()))) return IoError::from_errno(EACCES);
  return stream;
}

IoResult<PipeListener> PipeListener::create(std::string_view name) {
  const std::filesystem::path path = TRY(pipe_path(name));
  TRY(socket_address(path));
  // The socket listens under a name of its own first and only then takes the pipe's
  // name, so a client never finds the name before the server accepts connections.
  std::filesystem::path staging = path;
  staging += "." + support::random_lowercase_alnum(kPipeStagingSuffixLength - 1);
  // Never blocking, so that a client that gives up between a wakeup and the accept
  // cannot hold accept_ready; accept_one waits for clients itself.
  UniqueFd fd(TRY(new_socket(SOCK_NONBLOCK)));
  TRY(bind_private(fd.get(), staging));
  struct stat info {};
  if (::listen(fd.get(), 1) != 0 || ::lstat(staging.c_str(), &info) != 0) {
    const IoError error = last_error();
    ::unlink(staging.c_str());
    return error;
  }
  if (IoResult<void> published = publish_socket(staging, path); !published.ok()) {
    ::unlink(staging.c_str());
    return std::move(published).error();
  }
  return PipeListener(fd.release(), path, identity_of(info));
}

PipeListener::PipeListener(PipeListener&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      bound_(other.bound_) {}

PipeListener::~PipeListener() {
  if (fd_ < 0) return;
  ::close(fd_);
  struct stat info {};
  if (::lstat(path_.c_str(), &info) == 0 && identity_of(info) == bound_)
    ::unlink(path_.c_str());
}

IoResult<PipeStream> PipeListener::accept_one() {
  for (;;) {
    std::optional<PipeStream> stream = TRY(accept_ready());
    if (stream) return std::move(*stream);
    pollfd waiting{fd_, POLLIN, 0};
    if (::poll(&waiting, 1, -1) < 0 && errno != EINTR) return last_error();
  }
}

IoResult<std::optional<PipeStream>> PipeListener::accept_ready() {
  for (;;) {
    const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return std::optional<PipeStream>();
      return last_error();
    }
    PipeStream stream(fd);
    if (TRY(peer_is_same_user(stream.fd()))) return std::optional<PipeStream>(std::move(stream));
    support::log_warn(kPipeTarget, "refused a client of another user on {}", path_.string());
  }
}

}  // namespace platform
