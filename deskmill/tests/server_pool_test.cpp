#include "deskmill/src/core/pool/server_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <utility>

#include "deskmill/src/core/app/exceptions.h"
#include "deskmill/src/core/pool/server_pool_source.h"
#include "deskmill/src/core/pool/server_program.h"
#include "deskmill/src/core/pool/server_socket.h"
#include "deskmill/tests/server_pool_fixture.h"
#include "test_support/thrown.h"

namespace deskmill {
namespace {

using namespace deskmill::testing;
using test_support::Thrown;
using test_support::ThrownText;

// The error number and text of an IoException.
using IoFailure = std::pair<std::uint32_t, std::string>;

template <class Action>
std::optional<IoFailure> IoFailureOf(Action action) {
  return Thrown<IoException>(std::move(action), [](const IoException& error) { return IoFailure(error.code(), error.what()); });
}

numbrell::ResponseWrapper RoundTrip(ServerPool& pool, LeaseId lease, const std::string& script) {
  pool.send(CountRequest(script), lease, false);
  numbrell::ResponseWrapper response;
  pool.receive(response, lease);
  return response;
}

std::size_t SocketDescriptors(pid_t pid) {
  std::size_t sockets = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
    std::error_code error;
    if (fs::read_symlink(entry.path(), error).string().starts_with("socket:")) ++sockets;
  }
  return sockets;
}

TEST(ServerPool, LeasesCountUpAndUnknownLeasesAreRefusedOrIgnored) {
  const PoolWorld world(FAKEMILL_PROGRAM);
  ServerPool pool;
  EXPECT_EQ(LeaseAll(pool, 5), (std::vector<LeaseId>{1, 2, 3, 4, 5}));
  EXPECT_EQ(pool.acquire(), 0u);  // every server is lent: no wait
  pool.release(3);
  EXPECT_EQ(pool.acquire(), 6u);
  EXPECT_EQ(pool.acquire(), 0u);

  pool.release(999);
  pool.restart(999);
  pool.release(3);  // no longer held
  for (const LeaseId unknown : {LeaseId{0}, LeaseId{3}, LeaseId{999}}) {
    SCOPED_TRACE("lease " + std::to_string(unknown));
    const std::string refusal = "No such pipe: " + std::to_string(unknown);
    EXPECT_EQ(IoFailureOf([&] { pool.send(CountRequest("fake:pages:1"), unknown, true); }), IoFailure(0, refusal));
    numbrell::ResponseWrapper response;
    EXPECT_EQ(ThrownText<IoException>([&] { pool.receive(response, unknown); }), refusal);
  }
  EXPECT_EQ(RoundTrip(pool, 6, "fake:pages:4").count_pages().page_count(), 4u);
}

TEST(ServerPool, EveryServerGetsOneFontTableOfExistingFilesAndAQuietLogLevel) {
  const PoolWorld world(FAKEMILL_PROGRAM);
  ServerPool pool;
  const std::vector<LeaseId> leases = LeaseAll(pool, 5);
  // A request answered proves that the font table before it has been read.
  for (const LeaseId lease : leases) RoundTrip(pool, lease, "fake:pages:1");

  const auto recorded = world.Recorded();
  ASSERT_EQ(recorded.size(), 5u);
  for (const auto& [pid, lines] : recorded) {
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "/nbl/initialize_fonts "), 1) << pid;
    EXPECT_EQ(lines.front(), "start PAGEMILL_LOG=info MAGICK_HOME=/usr/bin");
    std::vector<std::string> names;
    for (const std::string& line : lines) {
      if (!line.starts_with("font ")) continue;
      const std::size_t blank = line.find(' ', 5);
      names.push_back(line.substr(5, blank - 5));
      EXPECT_TRUE(fs::is_regular_file(line.substr(blank + 1))) << line;
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Courier", "Courier-Bold", "Courier-BoldOblique", "Courier-Oblique",
                                               "Helvetica", "Helvetica-Bold", "Helvetica-BoldOblique",
                                               "Helvetica-Oblique", "Times-Bold", "Times-BoldItalic", "Times-Italic",
                                               "Times-Roman"}));
    // No server holds another server's socket: each has its own connection only.
    EXPECT_EQ(SocketDescriptors(pid), 1u) << pid;
  }
  // The servers' output went to the log file, not to this program's terminal.
  const std::string log = ReadText(ServerLogFile());
  for (const auto& [pid, lines] : recorded) {
    EXPECT_NE(log.find("fakemill " + std::to_string(pid) + " says hello"), std::string::npos);
    EXPECT_NE(log.find("fakemill " + std::to_string(pid) + " complains"), std::string::npos);
  }
}

TEST(ServerPool, AUserChosenLogLevelAndMagickHomeReachTheServers) {
  const PoolWorld world(FAKEMILL_PROGRAM);
  const ScopedEnv level("PAGEMILL_LOG", "Warn");
  const ScopedEnv magick("MAGICK_HOME", "/opt/im7");
  ServerPool pool(1);
  RoundTrip(pool, AcquireWaiting(pool, nullptr), "fake:pages:1");
  EXPECT_EQ(world.Recorded().begin()->second.front(), "start PAGEMILL_LOG=Warn MAGICK_HOME=/opt/im7");
}

// The servers' log does not grow run after run: one that has passed its limit when
// servers start is kept once as "pagemill.log.1", and the servers write a new one. Two
// servers start side by side, and the old log is moved once, not lost.
TEST(ServerPool, AServersLogPastItsLimitIsKeptAsideAndBegunAgain) {
  const PoolWorld world(FAKEMILL_PROGRAM);
  fs::create_directories(ServerLogFile().parent_path());
  const std::string old_log(std::size_t{4} << 20, 'x');
  std::ofstream(ServerLogFile(), std::ios::binary) << old_log;
  ServerPool pool(2);
  const std::vector<LeaseId> leases = LeaseAll(pool, 2);
  for (const LeaseId lease : leases) RoundTrip(pool, lease, "fake:pages:1");
  EXPECT_EQ(ReadText(ServerLogFile().string() + ".1"), old_log);
  const std::string log = ReadText(ServerLogFile());
  EXPECT_LT(log.size(), 4096u);
  for (const auto& [pid, lines] : world.Recorded())
    EXPECT_NE(log.find("fakemill " + std::to_string(pid) + " says hello"), std::string::npos) << log;
}

TEST(ServerPool, AnswersBecomeResponsesOrExceptions) {
  const PoolWorld world(FAKEMILL_PROGRAM);
  ServerPool pool(1);
  const LeaseId lease = AcquireWaiting(pool, nullptr);
  EXPECT_EQ(RoundTrip(pool, lease, "fake:pages:7").count_pages().page_count(), 7u);
  EXPECT_THROW(RoundTrip(pool, lease, "fake:error:3"), UnreadableDocumentException);
  EXPECT_EQ(ThrownText<InternalErrorException>([&] { RoundTrip(pool, lease, "fake:error:12"); }),
            "fakemill was told to fail");
  // An Error with a code this program does not know passes as no error.
  EXPECT_TRUE(RoundTrip(pool, lease, "fake:error:13").has_error());
  // A frame of length 0 is an empty answer.
  const numbrell::ResponseWrapper empty = RoundTrip(pool, lease, "fake:empty");
  EXPECT_EQ(empty.response_case(), numbrell::ResponseWrapper::RESPONSE_NOT_SET);
  EXPECT_EQ(empty.request_id(), "");
  // The connection still works after all of them.
  EXPECT_EQ(RoundTrip(pool, lease, "fake:pages:2").count_pages().page_count(), 2u);

  EXPECT_EQ(Thrown<IoException>([&] { RoundTrip(pool, lease, "fake:garbage"); }, &IoException::code),
            static_cast<std::uint32_t>(EBADMSG));
}

TEST(ServerPool, AnAnswerAboveTheFrameLimitIsRefusedBeforeItIsRead) {
  const PoolWorld world(FAKEMILL_PROGRAM);
  ServerPool pool(1);
  const LeaseId lease = AcquireWaiting(pool, nullptr);
  EXPECT_EQ(IoFailureOf([&] { RoundTrip(pool, lease, "fake:huge"); }),
            IoFailure(EPROTO, "The server announced an answer of 4294967295 bytes, more than the limit of 67108864 bytes."));
  pool.restart(lease);
}

TEST(ServerPool, AServerKilledMidRequestIsAnIoExceptionAndItsReplacementServes) {
  const PoolWorld world(FAKEMILL_PROGRAM);
  ServerPool pool(1);
  const LeaseId lease = AcquireWaiting(pool, nullptr);
  EXPECT_EQ(IoFailureOf([&] { RoundTrip(pool, lease, "fake:die"); }), IoFailure(EPIPE, "Broken pipe (os error 32)"));
  pool.restart(lease);
  const LeaseId next = AcquireWaiting(pool, nullptr);
  EXPECT_EQ(next, lease + 1);
  EXPECT_EQ(RoundTrip(pool, next, "fake:pages:5").count_pages().page_count(), 5u);
}

TEST(ServerPool, AwaitAnswerGivesTheFirstListedLeaseWithSomethingToRead) {
  const PoolWorld world(FAKEMILL_PROGRAM);
  ServerPool pool(3);
  const std::vector<LeaseId> leases = LeaseAll(pool, 3);
  const LeaseId stalled = leases[0], first = leases[1], second = leases[2];
  pool.send(CountRequest("fake:stall"), stalled, false);
  pool.send(CountRequest("fake:pages:1"), first, false);
  EXPECT_EQ(pool.awaitAnswer(std::array{stalled, first}, false, nullptr), first);
  pool.send(CountRequest("fake:pages:2"), second, false);
  EXPECT_EQ(pool.awaitAnswer(std::array{second}, false, nullptr), second);
  // Both have answered: the list's order decides.
  EXPECT_EQ(pool.awaitAnswer(std::array{stalled, second, first}, false, nullptr), second);
  EXPECT_EQ(pool.awaitAnswer(std::array{first, second}, false, nullptr), first);
  numbrell::ResponseWrapper response;
  pool.receive(response, second);
  EXPECT_EQ(response.count_pages().page_count(), 2u);

  // A server that ends without answering is ready too; the read tells what happened.
  pool.send(CountRequest("fake:die"), second, false);
  EXPECT_EQ(pool.awaitAnswer(std::array{stalled, second}, false, nullptr), second);
  EXPECT_THROW(pool.receive(response, second), IoException);
  EXPECT_THROW(pool.awaitAnswer(std::array{stalled, second + 100}, false, nullptr), IoException);
  for (const LeaseId lease : leases) pool.restart(lease);
}

// The runs' one wait: an answer, a server coming back, a cancel or the time limit ends
// it, whichever comes first.
TEST(ServerPool, AwaitAnswerWantingAServerWakesWhenOneComesBackOnCancelOrAtItsLimit) {
  const PoolWorld world(FAKEMILL_PROGRAM);
  ServerPool pool(2);
  const std::vector<LeaseId> leases = LeaseAll(pool, 2);
  const std::array stalled = {leases[0]};
  pool.send(CountRequest("fake:stall"), stalled[0], false);
  auto released = std::async(std::launch::async, [&] { pool.release(leases[1]); });
  EXPECT_EQ(pool.awaitAnswer(stalled, true, nullptr), 0u);
  released.get();
  const LeaseId again = pool.acquire();
  EXPECT_NE(again, 0u);
  EXPECT_EQ(pool.awaitAnswer(stalled, true, nullptr, 50), 0u);
  const platform::Event cancel;
  auto canceller = std::async(std::launch::async, [&cancel] { cancel.set(); });
  EXPECT_THROW(pool.awaitAnswer(stalled, true, &cancel), UserCanceledException);
  canceller.get();
  pool.restart(stalled[0]);
  pool.release(again);
}

TEST(ServerPool, SendWithRetryMovesToANewServerUnderTheSameLease) {
  const PoolWorld world(FAKEMILL_PROGRAM);
  ServerPool pool(2);
  const LeaseId lease = AcquireWaiting(pool, nullptr);
  // The server closes its end: the answer never comes, and the next write fails.
  EXPECT_THROW(RoundTrip(pool, lease, "fake:close"), IoException);
  const std::optional<pid_t> closed = world.ServerThatRecorded("/nbl/countpages fake:close");
  ASSERT_TRUE(closed);

  EXPECT_THROW(pool.send(CountRequest("fake:pages:8"), lease, false), IoException);
  pool.send(CountRequest("fake:pages:9"), lease, true);
  numbrell::ResponseWrapper response;
  pool.receive(response, lease);
  EXPECT_EQ(response.count_pages().page_count(), 9u);
  const std::optional<pid_t> served = world.ServerThatRecorded("/nbl/countpages fake:pages:9");
  ASSERT_TRUE(served);
  EXPECT_NE(*served, *closed);
  pool.release(lease);
  EXPECT_EQ(AcquireWaiting(pool, nullptr), lease + 1);
}

TEST(ServerPool, RestartLeavesNoZombieAndNoStrayProcess) {
  const PoolWorld world(FAKEMILL_PROGRAM);
  ServerPool pool;
  const std::vector<LeaseId> leases = LeaseAll(pool, 5);
  // A server stuck on a request does not notice its closed connection: it is signalled.
  pool.send(CountRequest("fake:stall"), leases[0], false);
  // A server that closed its connection itself but keeps running.
  EXPECT_THROW(RoundTrip(pool, leases[1], "fake:close"), IoException);
  // A server that is idle and ends on its own at the closed connection.
  ASSERT_TRUE(Eventually([&] { return world.ServerThatRecorded("/nbl/countpages fake:stall").has_value(); }));
  const pid_t stalled = *world.ServerThatRecorded("/nbl/countpages fake:stall");
  const pid_t closed = *world.ServerThatRecorded("/nbl/countpages fake:close");
  std::vector<pid_t> before;
  for (const ChildProcessInfo& child : ChildrenOfThisProcess()) before.push_back(child.pid);
  ASSERT_EQ(before.size(), 5u);

  for (const LeaseId lease : leases) pool.restart(lease);
  EXPECT_TRUE(Eventually([&] {
    const std::vector<ChildProcessInfo> children = ChildrenOfThisProcess();
    const bool all_old_gone =
        std::none_of(before.begin(), before.end(), [](pid_t pid) { return ProcessExists(pid); });
    return all_old_gone && children.size() == 5 &&
           std::none_of(children.begin(), children.end(), [](const ChildProcessInfo& c) { return c.state == 'Z'; });
  }));
  EXPECT_FALSE(ProcessExists(stalled));
  EXPECT_FALSE(ProcessExists(closed));
  EXPECT_EQ(LeaseAll(pool, 5), (std::vector<LeaseId>{6, 7, 8, 9, 10}));
}

TEST(ServerPool, EndingThePoolEndsAndReapsEveryServer) {
  const PoolWorld world(FAKEMILL_PROGRAM);
  {
    ServerPool pool;
    const std::vector<LeaseId> leases = LeaseAll(pool, 5);
    pool.send(CountRequest("fake:stall"), leases[0], false);
    ASSERT_TRUE(Eventually([&] { return world.ServerThatRecorded("/nbl/countpages fake:stall").has_value(); }));
  }
  EXPECT_TRUE(ChildrenOfThisProcess().empty());
  EXPECT_TRUE(fs::is_empty(world.sockets()));
}

TEST(ServerPool, AServerProgramThatIsNotThereFailsTheStart) {
  const PoolWorld world("/nonexistent/pagemill");
  try {
    ServerPool pool;
    ADD_FAILURE();
  } catch (const hxl::CreateProcessFailedException& e) {
    EXPECT_EQ(e.code(), static_cast<std::uint32_t>(ENOENT));
    const std::string prefix = "Failed to create process /nonexistent/pagemill connect-to-server " +
                               world.sockets().string() + "/Numbrell-";
    EXPECT_EQ(std::string(e.what()).substr(0, prefix.size()), prefix);
  }
  // Nothing is left behind, and the program's pool tries again at every use.
  EXPECT_TRUE(fs::is_empty(world.sockets()));
  ServerPoolSource program_pool;
  EXPECT_THROW(program_pool.Get(), hxl::CreateProcessFailedException);
  EXPECT_THROW(program_pool.Get(), hxl::CreateProcessFailedException);
  EXPECT_TRUE(ChildrenOfThisProcess().empty());
}

TEST(ServerPool, WithNoStartableServerAWaitEndsInAnError) {
  const PoolWorld world(FAKEMILL_PROGRAM);
  const ScopedEnv start("FAKEMILL_START", "exit");
  ServerPool pool;
  auto waited = std::async(std::launch::async, [&pool] { return AcquireWaiting(pool, nullptr); });
  // The bound only proves that the wait does not hang.
  ASSERT_EQ(waited.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_EQ(ThrownText<IoException>([&] { waited.get(); }),
            "No pagemill server could be started: pagemill ended with exit code 3 before it connected");
  EXPECT_EQ(pool.acquire(), 0u);
  EXPECT_TRUE(Eventually([] { return ChildrenOfThisProcess().empty(); }));
}

// A socket path must fit its address (108 bytes): a runtime folder whose path leaves no
// room for the socket's name sends the sockets to the short folder under /tmp, and when
// no folder fits the user is told in words what to do.
TEST(ServerSocketPath, ALongFolderFallsBackAndNoFitIsToldPlainly) {
  const PoolWorld world(FAKEMILL_PROGRAM);
  const fs::path long_folder = world.root() / std::string(90, 'r');
  const fs::path short_folder = world.root() / "short";
  const fs::path chosen = NewServerSocketPath(long_folder, short_folder);
  EXPECT_EQ(chosen.parent_path(), short_folder);
  EXPECT_TRUE(chosen.filename().string().starts_with("Numbrell-"));
  EXPECT_LE(chosen.native().size(), platform::kLongestPipePath);
  EXPECT_EQ(fs::status(short_folder).permissions(), fs::perms::owner_all);
  EXPECT_EQ(NewServerSocketPath(short_folder, long_folder).parent_path(), short_folder);
  const std::optional<std::string> told =
      ThrownText<WhatException>([&] { NewServerSocketPath(long_folder, long_folder / "too"); });
  ASSERT_TRUE(told);
  EXPECT_TRUE(told->starts_with("The stamping servers cannot be started: no folder can hold their connections.")) << *told;
  EXPECT_TRUE(told->ends_with("Set XDG_RUNTIME_DIR to a short folder of your own, then start Numbrell again.")) << *told;
}

// A runtime folder of 42 characters or more made every server fail to create its socket;
// its sockets now fit a folder of up to 65, and go to /tmp beyond.
TEST(ServerPool, ServersStartUnderRuntimeFoldersWithLongPaths) {
  const PoolWorld world(FAKEMILL_PROGRAM);
  for (const std::size_t length : {50u, 80u}) {
    SCOPED_TRACE(length);
    const fs::path runtime = world.root() / std::string(length - world.root().native().size() - 1, 'r');
    fs::create_directories(runtime);
    const ScopedEnv long_runtime("XDG_RUNTIME_DIR", runtime.string());
    ServerPool pool;
    const std::vector<LeaseId> leases = LeaseAll(pool, ServerPool::kServerCount);
    EXPECT_EQ(RoundTrip(pool, leases[0], "fake:pages:3").count_pages().page_count(), 3u);
    EXPECT_EQ(fs::exists(runtime / "numbrell"), length == 50u);
  }
}

TEST(ServerPool, WaitsWakeOnCancel) {
  const PoolWorld world(FAKEMILL_PROGRAM);
  ServerPool pool(1);
  const LeaseId lease = AcquireWaiting(pool, nullptr);
  const platform::Event cancel;
  pool.send(CountRequest("fake:stall"), lease, false, &cancel);
  auto canceller = std::async(std::launch::async, [&cancel] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    cancel.set();
  });
  numbrell::ResponseWrapper response;
  EXPECT_THROW(pool.receive(response, lease, &cancel), UserCanceledException);
  // Every server is lent: the wait for one ends on the cancel too.
  EXPECT_THROW(AcquireWaiting(pool, &cancel), UserCanceledException);
  pool.restart(lease);
}

}  // namespace
}  // namespace deskmill
