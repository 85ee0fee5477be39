// The pagemill program end to end: its command line, and a client on its socket.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <filesystem>
#include <string>

#include "pagemill/src/server/framing.h"
#include "pagemill/tests/magick_fixtures.h"
#include "pdf_fixture.h"
#include "program.h"
#include "pagemill/tests/running_server.h"
#include "protocol/src/bindings.h"
#include "protocol/src/os_string.h"

namespace pagemill {
namespace {

namespace fs = std::filesystem;
using server::BufferedPipeReader;
using testing::Program;
using testing::RunningServer;
using testing::send_bytes;

// With no arguments the program exits 0 and writes nothing to either stream.
TEST(Program, WithoutArgumentsPrintsNothing) {
  Program program({});
  EXPECT_EQ(program.wait(), 0);
  EXPECT_EQ(program.out(), "");
  EXPECT_EQ(program.err(), "");
}

// x.png is never created, yet the expected error is UnknownFileFormat rather than NotFound.
TEST(Program, CountPagesOfAnUnknownFormat) {
  Program program({"count-pages", "x.png"});
  EXPECT_EQ(program.wait(), 1);
  EXPECT_EQ(program.err(), "Error: error_code: UnknownFileFormat\n");
}

TEST(Program, ConnectToAMissingPipeFailsAtOnce) {
  // The pipe name carries this process's id, so it matches no other run's pipe. The failure must
  // come at once, as exit 1 with the OS error text.
  Program program({"connect-to-server", "\\\\.\\pipe\\Numbrell-no-such-pipe-" + std::to_string(::getpid())});
  EXPECT_EQ(program.wait(), 1);
  EXPECT_EQ(program.err(), "Error: No such file or directory (os error 2)\n");
}

TEST(Program, CountPagesOfAPdfWithACrossReferenceStream) {
  const fs::path dir = fs::temp_directory_path() / ("pagemill-count-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  test_support::write_file(dir / "plain.pdf", testing::pdf_with_pages(3, "3"));
  // qpdf rewrites the plain three-page PDF with generated object streams, which gives it a
  // cross-reference stream instead of the classic table.
  ASSERT_TRUE(testing::qpdf("--empty --pages " + (dir / "plain.pdf").string() + " -- --object-streams=generate " +
                            (dir / "three.pdf").string()));
  Program program({"count-pages", (dir / "three.pdf").string()});
  EXPECT_EQ(program.wait(), 0);
  // Other output may come first; only the last line has to be the count 3.
  EXPECT_TRUE(program.out().ends_with("\n3\n") || program.out() == "3\n") << program.out();
  EXPECT_EQ(program.err(), "");
  fs::remove_all(dir);
}

TEST(Program, RejectedCommandLineIsTheParsersToReport) {
  Program program({"count-pages"});
  // Only a non-zero exit is required, and the message must name the missing file-name argument.
  EXPECT_NE(program.wait(), 0);
  EXPECT_NE(program.err().find("file-name"), std::string::npos);
}

// Frames a body as the socket expects: a 4-byte big-endian length, then the bytes. For example, a
// 5-byte body gets the header 0,0,0,5.
std::string frame(const std::string& body) {
  const auto n = static_cast<std::uint32_t>(body.size());
  return std::string{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                     static_cast<char>(n)} +
         body;
}

// A serialised RequestWrapper with only a uri and an id, so handlers get no payload.
std::string request(const std::string& uri, const std::string& id) {
  numbrell::RequestWrapper r;
  r.set_uri(uri);
  r.set_id(id);
  return r.SerializeAsString();
}

// Reads one frame and parses it. A read or parse failure becomes a failed expectation, and the
// caller gets a default reply, so its own checks fail instead of reading an error that isn't
// there.
numbrell::ResponseWrapper read_reply(BufferedPipeReader& reader) {
  support::IoResult<std::string> body = server::read_frame(reader);
  EXPECT_TRUE(body.ok()) << (body.ok() ? "" : body.error().message);
  numbrell::ResponseWrapper reply;
  EXPECT_TRUE(body.ok() && reply.ParseFromString(body.value()));
  return reply;
}


TEST(Program, ServesAClientOnItsSocket) {
  RunningServer server;
  platform::PipeStream client = server.connect();
  BufferedPipeReader reader(client);

  // An empty frame parses as a request with no uri or id, so the reply is NoSuchUri with an empty
  // request id.
  send_bytes(client, frame(""));
  const numbrell::ResponseWrapper empty = read_reply(reader);
  EXPECT_EQ(empty.request_id(), "");
  EXPECT_EQ(empty.error().error_code(), numbrell::NoSuchUri);

  // No frame for the fonts; the two requests written back to back come back in order.
  send_bytes(client, frame(request("/nbl/initialize_fonts", "f")) + frame(request("/nbl/countpages", "1")) +
                         frame(request("/nbl/stamp", "2")));
  // countpages without a payload is answered UnknownFileFormat. stamp without one only has to give
  // some error.
  const numbrell::ResponseWrapper first = read_reply(reader);
  EXPECT_EQ(first.request_id(), "1");
  EXPECT_EQ(first.error().error_code(), numbrell::UnknownFileFormat);
  const numbrell::ResponseWrapper second = read_reply(reader);
  EXPECT_EQ(second.request_id(), "2");
  EXPECT_TRUE(second.has_error());

  // The client hanging up between requests is the normal end: no error, status 0.
  client = platform::PipeStream(-1);
  // After the hang-up the server exits 0 with an empty stderr and removes its socket. Its stdout
  // logs each request it received.
  EXPECT_EQ(server.program().wait(), 0);
  EXPECT_EQ(server.program().err(), "");
  EXPECT_FALSE(fs::exists(server.socket()));
  EXPECT_NE(server.program().out().find("Received message RequestWrapper { id: \"1\""), std::string::npos);
}

TEST(Program, AnswersWithoutImageMagickAndGoesOnServing) {
  // MAGICK_HOME is unset for the server, so counting even a file of four header bytes needs
  // ImageMagick and fails.
  const magick::testing::ScopedEnv home("MAGICK_HOME", std::nullopt);
  RunningServer server;
  platform::PipeStream client = server.connect();
  BufferedPipeReader reader(client);

  numbrell::RequestWrapper count;
  count.set_uri("/nbl/countpages");
  count.set_id("scan");
  const magick::testing::ScratchFolder folder;
  magick::testing::write_file(folder.path() / "scan.tif", std::string("II*\0", 4));
  count.mutable_count_pages()->set_allocated_file_path(
      protocol::os_string_box_from_path(folder.path() / "scan.tif").release());
  send_bytes(client, frame(count.SerializeAsString()) + frame(request("/nbl/countpages", "after")));
  const numbrell::ResponseWrapper missing = read_reply(reader);
  EXPECT_EQ(missing.request_id(), "scan");
  EXPECT_EQ(missing.error().error_code(), numbrell::Internal);
  // The failure is answered as Internal with a message that names MAGICK_HOME. The request written
  // after it is still answered.
  EXPECT_NE(missing.error().notes().at("message").find("MAGICK_HOME"), std::string::npos);
  EXPECT_EQ(read_reply(reader).request_id(), "after");
}

TEST(Program, FontsWithAMissingCollectionAreLoggedAndNeverAnswered) {
  const magick::testing::ScratchFolder data;
  // XDG_DATA_HOME points at an empty scratch folder for the server. The fonts request names a
  // collection that does not exist.
  const magick::testing::ScopedEnv xdg("XDG_DATA_HOME", data.path().string());
  RunningServer server;
  platform::PipeStream client = server.connect();
  BufferedPipeReader reader(client);

  numbrell::RequestWrapper fonts;
  fonts.set_uri("/nbl/initialize_fonts");
  fonts.set_id("fonts");
  *fonts.mutable_initialize_fonts()->add_ttc_path() =
      protocol::os_string_from_path("/nonexistent/fonts.ttc");
  send_bytes(client, frame(fonts.SerializeAsString()) + frame(request("/nbl/countpages", "next")));
  // The fonts request gets no reply, so the first reply read belongs to the request after it.
  EXPECT_EQ(read_reply(reader).request_id(), "next");

  client = platform::PipeStream(-1);
  server.program().wait();
  const std::string out = server.program().out();
  const std::string line = "ERROR [pagemill::magick::fontmap] Failed to explode /nonexistent/fonts.ttc\n";
  const std::size_t first = out.find(line);
  EXPECT_NE(first, std::string::npos) << out;
  // A second search that starts past the first match shows the failure is logged exactly once.
  EXPECT_EQ(out.find("Failed to explode ", first + line.size()), std::string::npos) << out;
}

TEST(Program, AConnectionLostInTheMiddleOfARequestIsAnError) {
  RunningServer server;
  platform::PipeStream client = server.connect();
  // The header declares a 5-byte body, but only one byte follows it before the hang-up. So the
  // server can't fill the frame and exits 1, unlike a hang-up between requests.
  send_bytes(client, std::string("\0\0\0\x05\x12", 5));
  client = platform::PipeStream(-1);
  EXPECT_EQ(server.program().wait(), 1);
  EXPECT_EQ(server.program().err(), "Error: failed to fill whole buffer\n");
}

}  // namespace
}  // namespace pagemill
