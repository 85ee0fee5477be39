#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include "platform/src/same_file.h"
#include "support/src/result.h"

// Pipes between the desktop program and its servers: Unix domain stream sockets,
// private to the user: the folder that holds them is 0700 and ours, a socket is 0600,
// and both ends check that the peer runs as the same user.
namespace platform {

// The longest socket path a listener can take: the socket address holds 108 bytes with
// its terminating NUL, and the socket is bound under its path and a staging suffix first.
inline constexpr std::size_t kPipeStagingSuffixLength = 11;
inline constexpr std::size_t kLongestPipePath = 108 - 1 - kPipeStagingSuffixLength;

// The folder that holds the pipes of bare names: $XDG_RUNTIME_DIR/numbrell, or
// /tmp/numbrell-UID without that variable.
std::filesystem::path default_pipe_folder();
// The folder of pipes that any runtime folder's path would make too long.
std::filesystem::path short_pipe_folder();
// Creates the folder when missing and refuses one that is not a real directory of this
// user, closed to everyone else: there other users could place or watch our sockets.
support::IoResult<void> ensure_private_folder(const std::filesystem::path& folder);

// Where the pipe of a name lives: a bare NAME maps to NAME in $XDG_RUNTIME_DIR/numbrell
// (without that variable, /tmp/numbrell-UID); a name holding "/" is the socket path
// itself. Creates the folder when missing and refuses one that is not a directory of
// ours. A NAME of "", "." or ".." is refused: it is no file name.
support::IoResult<std::filesystem::path> pipe_path(std::string_view name);

// One connected end of a pipe. Reads take the other end's close (EOF or ECONNRESET)
// as the end of the data; writes never raise SIGPIPE.
class PipeStream {
 public:
  explicit PipeStream(int fd) : fd_(fd) {}
  PipeStream(PipeStream&& other) noexcept;
  PipeStream& operator=(PipeStream&& other) noexcept;
  PipeStream(const PipeStream&) = delete;
  PipeStream& operator=(const PipeStream&) = delete;
  ~PipeStream();

  // Up to buffer.size() bytes; 0 at the end of the data. Interrupted reads are retried.
  support::IoResult<std::size_t> read(std::span<std::uint8_t> buffer);
  // Some of the bytes, at least one unless the buffer is empty; 0 when nothing could
  // be written.
  support::IoResult<std::size_t> write(std::span<const std::uint8_t> bytes);
  // All of the bytes, or "failed to write whole buffer" when a write takes none.
  support::IoResult<void> write_all(std::span<const std::uint8_t> bytes);

  // As read and write, but never blocking: none when the call would have to wait.
  support::IoResult<std::optional<std::size_t>> read_nowait(std::span<std::uint8_t> buffer);
  support::IoResult<std::optional<std::size_t>> write_nowait(std::span<const std::uint8_t> bytes);

  int fd() const { return fd_; }

 private:
  int fd_;
};

// The client end: connects to the pipe that somebody else created and listens on.
support::IoResult<PipeStream> connect_pipe(std::string_view name);

// The creating end. The socket file is removed again when the listener ends.
class PipeListener {
 public:
  // Binds with mode 0600 and listens. A socket file left behind by a server that has
  // ended is replaced; one with a live server behind it is not ("Address already in
  // use").
  static support::IoResult<PipeListener> create(std::string_view name);

  PipeListener(PipeListener&& other) noexcept;
  PipeListener& operator=(PipeListener&&) = delete;
  PipeListener(const PipeListener&) = delete;
  PipeListener& operator=(const PipeListener&) = delete;
  ~PipeListener();

  // Waits for a client of the same user; clients of other users are turned away and
  // the wait goes on.
  support::IoResult<PipeStream> accept_one();
  // A client of the same user that has already connected, without waiting: none when
  // no such client is waiting. Clients of other users are turned away.
  support::IoResult<std::optional<PipeStream>> accept_ready();

  // Readable while a client waits to be accepted.
  int fd() const { return fd_; }

  const std::filesystem::path& path() const { return path_; }

 private:
  PipeListener(int fd, std::filesystem::path path, FileIdentity bound)
      : fd_(fd), path_(std::move(path)), bound_(bound) {}

  int fd_;
  std::filesystem::path path_;
  // The socket file we bound, so that we never remove one that somebody else made.
  FileIdentity bound_;
};

}  // namespace platform
