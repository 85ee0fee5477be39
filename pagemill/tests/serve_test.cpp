// The message loop over a connected socket pair, with fake handlers.
#include "pagemill/src/server/serve.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <string>
#include <thread>

#include "fake_handlers.h"
#include "pagemill/src/server/framing.h"

namespace pagemill::server {
namespace {

// Pairs the test's end of the socket with the future of the server thread, which resolves to what
// serve_messages returned. Tests shut down or close the client end before calling get(), since the
// server returns only when it meets the end of input or an error.
struct Connection {
  platform::PipeStream client{-1};
  std::future<support::IoResult<void>> server_end;
};

// Runs serve_messages on one end of a socket pair in a thread and hands back the other.
Connection start_server(const Handlers& handlers) {
  int fds[2];
  // EXPECT rather than ASSERT because gtest's ASSERT macros need a function that returns void.
  EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  Connection connection{platform::PipeStream(fds[0]), {}};
  // Handlers are captured by reference, so the caller's Handlers must outlive the server thread;
  // fds[1] is moved into the server's own stream, while fds[0] stays with the client.
  connection.server_end = std::async(std::launch::async, [fd = fds[1], &handlers] {
    platform::PipeStream stream(fd);
    ServerState state;
    return serve_messages(stream, state, handlers);
  });
  return connection;
}

void send_bytes(platform::PipeStream& stream, const std::string& bytes) {
  // A failed ASSERT here returns only from this helper, and the calling test goes on.
  ASSERT_TRUE(stream.write_all(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())).ok());
}

// When read_frame fails, both expectations fail and a default-constructed reply is returned, so
// later checks fail visibly rather than crash.
numbrell::ResponseWrapper read_reply(BufferedPipeReader& reader) {
  support::IoResult<std::string> body = read_frame(reader);
  EXPECT_TRUE(body.ok());
  numbrell::ResponseWrapper reply;
  EXPECT_TRUE(body.ok() && reply.ParseFromString(body.value()));
  return reply;
}

std::string frame(const numbrell::RequestWrapper& serve_request) {
  const std::string body = serve_request.SerializeAsString();
  const auto n = static_cast<std::uint32_t>(body.size());
  // Each frame is a four-byte big-endian length followed by the body: a 300-byte body gets the
  // prefix 00 00 01 2C.
  return std::string{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                     static_cast<char>(n)} +
         body;
}

numbrell::RequestWrapper serve_request(std::string uri, std::string id) {
  numbrell::RequestWrapper r;
  r.set_uri(std::move(uri));
  r.set_id(std::move(id));
  return r;
}

TEST(Serve, AnswersInOrderAndEndsWhenTheClientCloses) {
  testing::FakeHandlers fakes;
  const Handlers handlers = fakes.handlers();
  Connection connection = start_server(handlers);
  BufferedPipeReader reader(connection.client);

  // An empty frame, a request that gets no frame, then two requests back to back.
  send_bytes(connection.client, std::string(4, '\0'));
  // The fonts request produces no reply frame, so the replies that follow are for the empty frame,
  // then ids "1" and "2".
  send_bytes(connection.client, frame(serve_request("/nbl/initialize_fonts", "fonts")) +
                                    frame(serve_request("/nbl/countpages", "1")) +
                                    frame(serve_request("/nbl/nope", "2")));

  // An empty body parses as a request with an empty uri and empty id, which is answered as an
  // unknown uri.
  const numbrell::ResponseWrapper empty = read_reply(reader);
  EXPECT_EQ(empty.request_id(), "");
  EXPECT_EQ(empty.error().error_code(), numbrell::NoSuchUri);
  EXPECT_EQ(empty.error().notes().at("uri"), "");
  const numbrell::ResponseWrapper first = read_reply(reader);
  EXPECT_EQ(first.request_id(), "1");
  EXPECT_EQ(first.count_pages().page_count(), 3u);
  const numbrell::ResponseWrapper second = read_reply(reader);
  EXPECT_EQ(second.request_id(), "2");
  EXPECT_EQ(second.error().error_code(), numbrell::NoSuchUri);

  // Closed between two requests: the normal end.
  ::shutdown(connection.client.fd(), SHUT_WR);
  // Shutting down the write side between frames gives the server a clean end of input, and the
  // loop returns success.
  EXPECT_TRUE(connection.server_end.get().ok());
  // The unknown uri never reaches a handler, so only two calls are recorded.
  EXPECT_EQ(fakes.calls, (std::vector<std::string>{"initialize_fonts 0", "count_pages "}));
}

TEST(Serve, ARequestCutShortIsNotHandled) {
  testing::FakeHandlers fakes;
  const Handlers handlers = fakes.handlers();
  Connection connection = start_server(handlers);
  // The prefix announces five body bytes but only two follow before the end, so the read fails
  // mid-frame and no handler runs.
  send_bytes(connection.client, std::string("\0\0\0\x05\x12\x01", 6));
  ::shutdown(connection.client.fd(), SHUT_WR);
  const support::IoResult<void> ended = connection.server_end.get();
  ASSERT_FALSE(ended.ok());
  EXPECT_EQ(ended.error().message, "failed to fill whole buffer");
  EXPECT_TRUE(fakes.calls.empty());
}

TEST(Serve, RefusesAnOversizedLengthBeforeReadingIt) {
  testing::FakeHandlers fakes;
  const Handlers handlers = fakes.handlers();
  Connection connection = start_server(handlers);
  // 0xFFFFFFFF is 4294967295, above the limit of 67108864 (64 MiB). The server fails after reading
  // only the prefix, without the client closing.
  send_bytes(connection.client, "\xFF\xFF\xFF\xFF");
  const support::IoResult<void> result = connection.server_end.get();
  ASSERT_FALSE(result.ok());
  const support::IoError& ended = result.error();
  EXPECT_EQ(ended.kind, support::IoKind::InvalidData);
  EXPECT_EQ(ended.message, "frame length 4294967295 exceeds the limit of 67108864 bytes");
}

TEST(Serve, ALargeBodyArrivesInPieces) {
  testing::FakeHandlers fakes;
  const Handlers handlers = fakes.handlers();
  Connection connection = start_server(handlers);
  numbrell::RequestWrapper big = serve_request("/nbl/countpages", std::string(20000, 'i'));
  // The write runs on its own thread so that the test can read the reply while the large frame is
  // still being sent.
  std::thread writer([&] { send_bytes(connection.client, frame(big)); });
  BufferedPipeReader reader(connection.client);
  EXPECT_EQ(read_reply(reader).request_id(), big.id());
  writer.join();
  ::shutdown(connection.client.fd(), SHUT_WR);
  EXPECT_TRUE(connection.server_end.get().ok());
}

TEST(Serve, AWriteToAGoneClientEndsTheLoopWithoutASignal) {
  testing::FakeHandlers fakes;
  const Handlers handlers = fakes.handlers();
  Connection connection = start_server(handlers);
  send_bytes(connection.client, frame(serve_request("/nbl/countpages", "1")));
  // The request is already sent when the client end closes, so the result depends on timing.
  connection.client = platform::PipeStream(-1);  // closes the client end
  const support::IoResult<void> ended = connection.server_end.get();
  // Either the reply met the closed socket, or the next read found the end.
  EXPECT_TRUE(ended.ok() || ended.error().os_errno == EPIPE || ended.error().os_errno == ECONNRESET)
      << ended.error().message;
}

}  // namespace
}  // namespace pagemill::server
