/*
 * Tests the pipe layer, which carries pipes over Unix sockets. pipe_path maps a plain name into a
 * "numbrell" folder under the runtime directory and returns a name that holds a slash unchanged.
 * It refuses "", "." and "..", a folder that group or others can reach, and a symbolic link
 * standing in the folder's place. PipeListener refuses a name a live server holds, replaces a
 * socket no server holds, never replaces a regular file, and removes its socket when dropped.
 * Accepted and connected streams are close-on-exec, and writing to a closed peer gives EPIPE
 * rather than a signal.
 */
#include "platform/src/pipe.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/un.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "test_support/runtime_dir.h"

namespace platform {
namespace {

using test_support::RuntimeDir;

namespace fs = std::filesystem;

// Returns only the permission bits. lstat is used so that a symbolic link is reported as itself.
mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0);
  return info.st_mode & 07777;
}

TEST(PipePath, MapsNamesIntoThePrivateFolder) {
  const RuntimeDir runtime;
  const fs::path folder = runtime.dir() / "numbrell";
  struct Case {
    std::string name;
    std::string path;
  };
  const std::vector<Case> cases = {
      {"numbrell-1000-run", (folder / "numbrell-1000-run").string()},
      {"/somewhere/else.sock", "/somewhere/else.sock"},
      {"./here.sock", "./here.sock"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const support::IoResult<fs::path> path = pipe_path(c.name);
    ASSERT_TRUE(path.ok()) << path.error().message;
    EXPECT_EQ(path.value().string(), c.path);
  }
  // After the mapping, the folder is open to its owner only.
  EXPECT_EQ(mode_of(folder), 0700u);
}

TEST(PipePath, RefusesNamesThatAreNoFileName) {
  const RuntimeDir runtime;
  for (const std::string name : {"", ".", ".."}) {
    SCOPED_TRACE(name);
    const support::IoResult<fs::path> path = pipe_path(name);
    ASSERT_FALSE(path.ok());
    EXPECT_EQ(path.error().kind, support::IoKind::InvalidInput);
  }
}

TEST(PipePath, RefusesAFolderOthersCanReach) {
  const RuntimeDir runtime;
  fs::create_directory(runtime.dir() / "numbrell");
  ::chmod((runtime.dir() / "numbrell").c_str(), 0755);
  // With the folder at 0755, the path is refused as PermissionDenied.
  const support::IoResult<fs::path> path = pipe_path("x");
  ASSERT_FALSE(path.ok());
  EXPECT_EQ(path.error().kind, support::IoKind::PermissionDenied);

  fs::remove(runtime.dir() / "numbrell");
  fs::create_directory(runtime.dir() / "real");
  // A symbolic link to a real folder under the same name must be refused as well, although its
  // target exists.
  fs::create_directory_symlink(runtime.dir() / "real", runtime.dir() / "numbrell");
  EXPECT_FALSE(pipe_path("x").ok());
}

TEST(Pipe, ConnectsListensAndCleansUp) {
  const RuntimeDir runtime;
  // A name in the Windows pipe form is accepted too; the socket it creates must be 0600.
  support::IoResult<PipeListener> listener = PipeListener::create("\\\\.\\pipe\\t1");
  ASSERT_TRUE(listener.ok()) << listener.error().message;
  const fs::path socket = listener.value().path();
  EXPECT_EQ(mode_of(socket), 0600u);

  // The client connects and writes in its own thread while this thread waits in accept_one.
  std::thread client([] {
    support::IoResult<PipeStream> stream = connect_pipe("\\\\.\\pipe\\t1");
    ASSERT_TRUE(stream.ok()) << stream.error().message;
    EXPECT_TRUE(::fcntl(stream.value().fd(), F_GETFD) & FD_CLOEXEC);
    const std::uint8_t hello[] = {'h', 'i'};
    EXPECT_TRUE(stream.value().write_all(hello).ok());
  });
  support::IoResult<PipeStream> server = listener.value().accept_one();
  ASSERT_TRUE(server.ok()) << server.error().message;
  EXPECT_TRUE(::fcntl(server.value().fd(), F_GETFD) & FD_CLOEXEC);
  // Once joined, the client's stream has been dropped, so the read loop below reaches an end of
  // data after the two bytes.
  client.join();
  std::uint8_t buffer[8];
  std::size_t total = 0;
  for (;;) {
    // Each read fills the rest of the buffer; a return of 0 means the peer closed.
    const support::IoResult<std::size_t> got = server.value().read(std::span(buffer + total, sizeof buffer - total));
    ASSERT_TRUE(got.ok());
    if (got.value() == 0) break;
    total += got.value();
  }
  EXPECT_EQ(std::string(buffer, buffer + total), "hi");  // then the end of the data

  { PipeListener gone = std::move(listener).value(); }
  // Dropping the listener removed its socket file.
  EXPECT_FALSE(fs::exists(socket));
}

TEST(Pipe, ReplacesAStaleSocketButNotALiveOne) {
  const RuntimeDir runtime;
  const fs::path path = runtime.dir() / "numbrell" / "t2";
  {
    support::IoResult<PipeListener> live = PipeListener::create("t2");
    ASSERT_TRUE(live.ok());
    const support::IoResult<PipeListener> second = PipeListener::create("t2");
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error().message, "Address already in use (os error 98)");
    EXPECT_TRUE(fs::exists(path));  // the refused second server left the first one's socket
    // The folder holds exactly one entry, so the refused attempt made no file of its own.
    EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1);
    // A server of one client would take a probing connection for its client and end
    // with it; the second server asked without connecting.
    const support::IoResult<std::optional<PipeStream>> waiting = live.value().accept_ready();
    ASSERT_TRUE(waiting.ok()) << waiting.error().message;
    EXPECT_FALSE(waiting.value().has_value()) << "the refused server connected to the live one";
  }
  // A socket file whose server died without removing it.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  // The socket is bound but never listened on, then closed. A connection to it is refused, and
  // create must take the name over.
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
  EXPECT_TRUE(PipeListener::create("t2").ok());

  // A regular file of that name is not ours to replace.
  { std::FILE* f = std::fopen(path.c_str(), "w"); std::fclose(f); }
  EXPECT_FALSE(PipeListener::create("t2").ok());
  // The refusal leaves the regular file where it was.
  EXPECT_TRUE(fs::is_regular_file(path));
}

TEST(Pipe, ConnectingToAMissingPipeFailsAtOnce) {
  const RuntimeDir runtime;
  const support::IoResult<PipeStream> stream = connect_pipe("\\\\.\\pipe\\nobody");
  ASSERT_FALSE(stream.ok());
  EXPECT_EQ(stream.error().message, "No such file or directory (os error 2)");
  EXPECT_EQ(stream.error().kind, support::IoKind::NotFound);
}

TEST(Pipe, AWriteToAClosedPeerIsAnErrorNotASignal) {
  int fds[2];
  // A connected socket pair whose other end is closed at once gives a peer that has gone.
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  PipeStream stream(fds[0]);
  ::close(fds[1]);
  const std::uint8_t byte[] = {1};
  const support::IoResult<void> written = stream.write_all(byte);
  ASSERT_FALSE(written.ok());
  // An EPIPE result shows that the write did not raise SIGPIPE, which by default would end the
  // test process.
  EXPECT_EQ(written.error().os_errno, EPIPE);
}

TEST(Pipe, AcceptReadyNeverWaitsAndTheAcceptedStreamReadsWithoutWaiting) {
  const RuntimeDir runtime;
  support::IoResult<PipeListener> listener = PipeListener::create("ready");
  ASSERT_TRUE(listener.ok()) << listener.error().message;
  // With no client yet, accept_ready returns an empty optional instead of waiting.
  support::IoResult<std::optional<PipeStream>> none = listener.value().accept_ready();
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none.value().has_value());

  support::IoResult<PipeStream> client = connect_pipe("ready");
  ASSERT_TRUE(client.ok()) << client.error().message;
  support::IoResult<std::optional<PipeStream>> accepted = listener.value().accept_ready();
  ASSERT_TRUE(accepted.ok());
  ASSERT_TRUE(accepted.value().has_value());
  PipeStream& server = *accepted.value();
  EXPECT_TRUE(::fcntl(server.fd(), F_GETFD) & FD_CLOEXEC);

  std::uint8_t buffer[4];
  // With nothing sent yet, the read gives an empty optional. This differs from the 0 that shows a
  // closed peer further on.
  const auto nothing_yet = server.read_nowait(buffer);
  ASSERT_TRUE(nothing_yet.ok());
  EXPECT_FALSE(nothing_yet.value().has_value());
  const std::uint8_t byte[] = {'x'};
  const auto sent = client.value().write_nowait(byte);
  ASSERT_TRUE(sent.ok());
  // write_nowait reports how many bytes went, here the single one.
  EXPECT_EQ(sent.value(), std::optional<std::size_t>(1));
  EXPECT_EQ(server.read_nowait(buffer).value(), std::optional<std::size_t>(1));
  { PipeStream closed = std::move(client).value(); }
  EXPECT_EQ(server.read_nowait(buffer).value(), std::optional<std::size_t>(0));
  // The peer has gone: a write is an error, never a signal.
  EXPECT_FALSE(server.write_nowait(byte).ok());
}

}  // namespace
}  // namespace platform
