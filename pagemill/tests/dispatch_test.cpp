/*
 * Drives handle_message with serialized RequestWrapper messages and a FakeHandlers set that
 * records each handler call as a string, checking both the reply and the calls for each URI. Each
 * scenario starts from a fresh ServerState and replays its steps in order, because the state's
 * pending save carries from a stamp to a later save. Whether that pending save is kept or dropped
 * depends on what request comes in between. describe reduces every reply to a short string so that
 * a scenario's expectations fit in one table. Further tests cover undecodable bodies, trace
 * logging of request and reply, and the undo-folder request, which creates the folder it names
 * under XDG_DATA_HOME.
 */
#include "pagemill/src/server/dispatch.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fake_handlers.h"
#include "protocol/src/os_string.h"
#include "support/src/log.h"
#include "test_support/scoped_env.h"

namespace pagemill::server {
namespace {

using protocol::os_string_box_from_path;
using protocol::path_from_os_string;
using test_support::ScopedEnv;

// Only the id and the uri are set, with no request member; handlers are chosen by the uri, as the
// scenario of a stamp uri carrying an undo member shows.
numbrell::RequestWrapper request(std::string uri, std::string id = "") {
  numbrell::RequestWrapper r;
  r.set_id(std::move(id));
  r.set_uri(std::move(uri));
  return r;
}

numbrell::RequestWrapper stamp_wrapper(const std::string& path) {
  numbrell::RequestWrapper r = request("/nbl/stamp");
  r.mutable_stamp()->set_allocated_file_path(os_string_box_from_path(path).release());
  r.mutable_stamp()->add_stamp_specs()->set_text("B1");
  return r;
}

// Without a target the save member holds no file path, which the fakes record as '' in their call;
// with one it names the file the save renames to.
numbrell::RequestWrapper save_wrapper(std::optional<std::string> target = std::nullopt) {
  numbrell::RequestWrapper r = request("/nbl/save");
  if (target) r.mutable_save()->set_allocated_file_path(os_string_box_from_path(*target).release());
  return r;
}

numbrell::RequestWrapper count_wrapper(const std::string& path) {
  numbrell::RequestWrapper r = request("/nbl/countpages");
  r.mutable_count_pages()->set_allocated_file_path(os_string_box_from_path(path).release());
  return r;
}

// "/d/a.pdf", a NUL code unit, then ".txt": the system would stop at the NUL.
std::unique_ptr<numbrell::OsString> path_with_nul() {
  auto path = os_string_box_from_path("/d/a.pdf");
  // The string_view is given its length of 5 so that it keeps the leading NUL at which a C string
  // literal would end; each byte is appended as its own element after the boxed path.
  for (const char unit : std::string_view("\0.txt", 5)) path->add_chars(static_cast<unsigned char>(unit));
  return path;
}

// "/d/a", then the element 0x1F4C4 (a character beyond U+FFFF given whole, which no
// UTF-16 code unit is), then ".pdf"; cut to its low 16 bits it would name another file.
std::unique_ptr<numbrell::OsString> path_with_wide_element() {
  auto path = os_string_box_from_path("/d/a");
  path->add_chars(0x1F4C4);
  for (const char unit : std::string_view(".pdf")) path->add_chars(static_cast<unsigned char>(unit));
  return path;
}

// A reply in short: "id=7 error NoPendingSave {}", "save", "no reply".
std::string describe(const std::optional<std::string>& bytes) {
  // An empty optional means the handler chose not to reply at all, as for font initialization,
  // which is told apart from bytes that do not parse.
  if (!bytes) return "no reply";
  numbrell::ResponseWrapper reply;
  if (!reply.ParseFromString(*bytes)) return "undecodable reply";
  // The id prefix appears only when the request carried an id, so replies to id-less requests read
  // without it.
  std::string out = reply.request_id().empty() ? "" : "id=" + reply.request_id() + " ";
  switch (reply.response_case()) {
    case numbrell::ResponseWrapper::kError: {
      out += "error " + numbrell::ErrorCode_Name(reply.error().error_code()) + " {";
      // Notes go through a std::map so they print in sorted key order, each as key=value followed
      // by a semicolon.
      const std::map<std::string, std::string> notes(reply.error().notes().begin(), reply.error().notes().end());
      for (const auto& [key, value] : notes) out += key + "=" + value + ";";
      return out + "}";
    }
    case numbrell::ResponseWrapper::kCountPages:
      return out + "count_pages " + std::to_string(reply.count_pages().page_count());
    case numbrell::ResponseWrapper::kStamp:
      return out + "stamp " + std::to_string(reply.stamp().page_count());
    case numbrell::ResponseWrapper::kSave:
      return out + "save";
    case numbrell::ResponseWrapper::kUndo:
      return out + "undo";
    case numbrell::ResponseWrapper::kUndoDir:
      return out + "undo_dir " + path_from_os_string(reply.undo_dir().undo_dir()).string();
    default:
      return out + "other";
  }
}

// One request and the describe() text expected for its reply.
struct Step {
  numbrell::RequestWrapper request;
  std::string reply;
};

// Steps run in order against one state; calls is the complete ordered list of handler calls the
// fakes must have recorded by the end.
struct Scenario {
  std::string name;
  std::vector<Step> steps;
  std::vector<std::string> calls;
};

TEST(Dispatch, PendingSaveAndUris) {
  numbrell::RequestWrapper stamp_with_undo_member = request("/nbl/stamp");
  stamp_with_undo_member.mutable_undo()->set_allocated_file_path(os_string_box_from_path("/d/u.pdf").release());
  numbrell::RequestWrapper stamp_with_nul = stamp_wrapper("");
  stamp_with_nul.mutable_stamp()->set_allocated_file_path(path_with_nul().release());
  numbrell::RequestWrapper save_with_nul = save_wrapper();
  save_with_nul.mutable_save()->set_allocated_file_path(path_with_nul().release());
  numbrell::RequestWrapper count_wide = count_wrapper("");
  count_wide.mutable_count_pages()->set_allocated_file_path(path_with_wide_element().release());
  numbrell::RequestWrapper count_unit_0x10000 = count_wrapper("");
  // 0x10000 is the first value above U+FFFF, appended to an empty path, so the bound is checked
  // right at its edge.
  count_unit_0x10000.mutable_count_pages()->mutable_file_path()->add_chars(0x10000);
  // Mapping one font name makes the fakes report fonts=1 on the next stamp; a later
  // initialize_fonts with an empty map brings that back to 0, replacing rather than merging.
  numbrell::RequestWrapper fonts = request("/nbl/initialize_fonts");
  (*fonts.mutable_initialize_fonts()->mutable_ttf_path())["Helvetica"] =
      *os_string_box_from_path("/f/LiberationSans-Regular.ttf");

  // Take "save twice after one stamp": the first save consumes the pending save and reaches
  // save_pdf with an empty target, and the second finds nothing pending and answers NoPendingSave
  // without calling any handler.
  const std::vector<Scenario> scenarios = {
      {"empty request is an unknown uri", {{request(""), "error NoSuchUri {uri=;}"}}, {}},
      {"id is echoed",
       {{count_wrapper("/d/a.pdf"), "count_pages 3"}, {request("/x", "42"), "id=42 error NoSuchUri {uri=/x;}"}},
       {"count_pages /d/a.pdf"}},
      {"save twice after one stamp",
       {{stamp_wrapper("/d/a.pdf"), "stamp 1"}, {save_wrapper(), "save"}, {save_wrapper(), "error NoPendingSave {}"}},
       {"handle_stamp /d/a.pdf fonts=0", "save_pdf ''"}},
      {"a failed stamp drops the earlier pending save",
       {{stamp_wrapper("/d/a.pdf"), "stamp 1"},
        {stamp_wrapper("/d/bad.txt"), "error Corrupt {}"},
        {save_wrapper(), "error NoPendingSave {}"}},
       {"handle_stamp /d/a.pdf fonts=0", "handle_stamp /d/bad.txt fonts=0"}},
      {"countpages between stamp and save discards the stamp",
       {{stamp_wrapper("/d/a.pdf"), "stamp 1"},
        {count_wrapper("/d/a.pdf"), "count_pages 3"},
        {save_wrapper(), "error NoPendingSave {}"}},
       {"handle_stamp /d/a.pdf fonts=0", "count_pages /d/a.pdf"}},
      {"unknown uris keep the pending save",
       {{stamp_wrapper("/d/a.pdf"), "stamp 1"},
        {request("/nbl/SAVE"), "error NoSuchUri {uri=/nbl/SAVE;}"},
        {request("/nbl/save/"), "error NoSuchUri {uri=/nbl/save/;}"},
        {request("/nbl/save "), "error NoSuchUri {uri=/nbl/save ;}"},
        // So does a target that no rename can reach.
        {save_wrapper("/d/renamed.pdf"), "error NotFound {message=/d: No such file or directory (os error 2);}"},
        {save_wrapper(), "save"}},
       {"handle_stamp /d/a.pdf fonts=0", "save_pdf ''"}},
      {"an image is saved and then forgotten",
       {{stamp_wrapper("/d/scan.tif"), "stamp 1"},
        {save_wrapper(), "save"},
        {save_wrapper(), "error NoPendingSave {}"}},
       {"handle_stamp /d/scan.tif fonts=0", "save_image /d/scan.tif ''"}},
      {"a stamp uri carrying the undo member stamps an empty request",
       {{stamp_with_undo_member, "error Corrupt {}"}},
       {"handle_stamp  fonts=0"}},
      {"a path holding a NUL character is refused and keeps the pending save",
       {{stamp_wrapper("/d/a.pdf"), "stamp 1"},
        {stamp_with_nul, "error BadRequest {explanation=a path holds a NUL character, which no file name can;}"},
        {save_with_nul, "error BadRequest {explanation=a path holds a NUL character, which no file name can;}"},
        {save_wrapper(), "save"}},
       {"handle_stamp /d/a.pdf fonts=0", "save_pdf ''"}},
      {"a path holding a character above U+FFFF is refused as such",
       {{count_wide,
         "error BadRequest {explanation=a path holds a character above U+FFFF, which is no UTF-16 code unit;}"},
        {count_unit_0x10000,
         "error BadRequest {explanation=a path holds a character above U+FFFF, which is no UTF-16 code unit;}"}},
       {}},
      {"undo discards the pending save",
       {{stamp_wrapper("/d/a.pdf"), "stamp 1"},
        {request("/nbl/undo"), "error NoUndoHistory {}"},
        {save_wrapper(), "error NoPendingSave {}"}},
       {"handle_stamp /d/a.pdf fonts=0", "handle_undo "}},
      {"fonts are never answered, replace the map and discard the pending save",
       {{stamp_wrapper("/d/a.pdf"), "stamp 1"},
        {fonts, "no reply"},
        {stamp_wrapper("/d/b.pdf"), "stamp 1"},
        {request("/nbl/initialize_fonts"), "no reply"},
        {stamp_wrapper("/d/c.pdf"), "stamp 1"}},
       {"handle_stamp /d/a.pdf fonts=0", "initialize_fonts 1", "handle_stamp /d/b.pdf fonts=1", "initialize_fonts 0",
        "handle_stamp /d/c.pdf fonts=0"}},
  };
  for (const Scenario& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    // Fresh fakes, handlers and state for each scenario, so no pending save or recorded call leaks
    // from one scenario into the next.
    testing::FakeHandlers fakes;
    const Handlers handlers = fakes.handlers();
    ServerState state;
    for (const Step& step : scenario.steps) {
      SCOPED_TRACE(step.request.uri());
      // Requests go in as serialized bytes, so decoding is exercised on the same path as messages
      // arriving from the client.
      EXPECT_EQ(describe(handle_message(state, handlers, step.request.SerializeAsString())), step.reply);
    }
    // Checking the calls after all the steps also proves that refused requests (NUL paths, wide
    // characters, unknown uris) reached no handler.
    EXPECT_EQ(fakes.calls, scenario.calls);
  }
}

TEST(Dispatch, UndecodableBodyIsABadRequest) {
  testing::FakeHandlers fakes;
  const Handlers handlers = fakes.handlers();
  ServerState state;
  // A pending image save is planted directly so the test can see whether a request the server
  // cannot decode drops it; it must not.
  state.pending = common::PendingSave{common::PendingSave::Image{"/d/a.tif", {}}};
  EXPECT_EQ(describe(handle_message(state, handlers, std::string("\x08\x80", 2))),
            "error BadRequest {explanation=the request is not a protocol message (2 bytes);}");
  EXPECT_TRUE(state.pending.has_value());

  // The body's bytes are not echoed back, however many arrive.
  const std::string body = std::string(1, '\xFF') + std::string(300, '\xE9');
  // The reply names only the body's length, here one byte plus three hundred, never its bytes.
  EXPECT_EQ(describe(handle_message(state, handlers, body)),
            "error BadRequest {explanation=the request is not a protocol message (301 bytes);}");
}

TEST(Dispatch, TracesRequestAndReply) {
  testing::FakeHandlers fakes;
  const Handlers handlers = fakes.handlers();
  ServerState state;
  numbrell::RequestWrapper r = request("/nbl/save", "7");
  // Calling mutable_save sets an empty save member, which is why the trace shows a SaveRequest
  // with no file path.
  r.mutable_save();
  support::LogCapture capture;
  (void)handle_message(state, handlers, r.SerializeAsString());
  // Exactly one trace line for the received message and one for the response, both printed in that
  // struct-like form.
  EXPECT_EQ(capture.texts(support::LogLevel::Trace),
            (std::vector<std::string>{
                "Received message RequestWrapper { id: \"7\", uri: \"/nbl/save\", request: Save(SaveRequest { "
                "file_path: None }) }",
                "Responding with ResponseWrapper { request_id: \"7\", response: Error(Error { error_code: "
                "NoPendingSave, notes: {} }) }"}));
  for (const support::LogRecord& record : capture.records()) EXPECT_EQ(record.target, "pagemill::server");

  support::LogCapture fonts_capture;
  // Font initialization returns no reply, so only the "Received message" line is logged and no
  // "Responding with" line follows.
  EXPECT_FALSE(handle_message(state, handlers, request("/nbl/initialize_fonts").SerializeAsString()));
  ASSERT_EQ(fonts_capture.records().size(), 1u);
  EXPECT_TRUE(fonts_capture.records()[0].text.starts_with("Received message "));
}

TEST(Dispatch, UndoDirCreatesTheFolderItAnswers) {
  const std::filesystem::path data = std::filesystem::temp_directory_path() / ("undo-dir-" + std::to_string(::getpid()));
  std::filesystem::remove_all(data);
  // The undo folder is derived from XDG_DATA_HOME, so pointing it at a scratch folder keeps the
  // test away from the real one; the expected answer is that derived path.
  const ScopedEnv env("XDG_DATA_HOME", data.string());
  testing::FakeHandlers fakes;
  const Handlers handlers = fakes.handlers();
  ServerState state;
  state.pending = common::PendingSave{common::PendingSave::Image{"/d/a.tif", {}}};
  EXPECT_EQ(describe(handle_message(state, handlers, request("/nbl/get_undo_dir").SerializeAsString())),
            "undo_dir " + (data / "TarnwickSoftware/Numbrell/undo").string());
  EXPECT_TRUE(std::filesystem::is_directory(data / "TarnwickSoftware/Numbrell/undo"));
  // Asking for the undo folder also discards the planted pending save.
  EXPECT_FALSE(state.pending.has_value());

  // A file where a folder must be: the folder cannot be made.
  std::filesystem::remove_all(data);
  std::filesystem::create_directories(data);
  { std::ofstream(data / "TarnwickSoftware") << "x"; }
  EXPECT_EQ(describe(handle_message(state, handlers, request("/nbl/get_undo_dir").SerializeAsString())),
            "error Internal {}");
  std::filesystem::remove_all(data);
}

}  // namespace
}  // namespace pagemill::server
