// fakemill: a stand-in for pagemill in the desktop program's tests. It is started as
// "fakemill connect-to-server SOCKET", connects like the real server and speaks the
// real framing, but what it does with a request is told by the request's file path:
//
//   fake:pages:N   answers with a page count of N (count, stamp)
//   fake:error:C   answers an Error with code C and a "message" note
//   fake:stall     never answers; so does fake:stall:TAG, which tells stalled documents apart
//   fake:close     closes the connection and stays running until it is signalled
//   fake:die       is killed at once, without answering
//   fake:die-at-save  answers its stamp as a one-page document, and is killed at once by
//                  the save that follows; fake:stall-at-save never answers that save
//   fake:hold:TAG  answers its stamp as a one-page document only once it is sent SIGUSR1;
//                  fake:hold-save:TAG answers its stamp at once and holds the save's
//                  answer so; either ends when its connection closes meanwhile
//   fake:empty     answers with a frame of length 0
//   fake:huge      announces an answer of 4 GiB - 1 bytes, then stalls
//   fake:garbage   answers with bytes that are no message
//   fake:warning:TEXT  answers its stamp as a one-page document with the warning TEXT
//   fake:stamped:TAG  is counted as a one-page document that carries a stamp
//
// Any other path is answered as a one-page document. "/nbl/initialize_fonts" is never
// answered. Environment: FAKEMILL_RECORD names a folder where the start (with the
// PAGEMILL_LOG and MAGICK_HOME it was given) and each request are recorded as lines of
// "<pid>.log"; FAKEMILL_START=exit ends with code 3 before connecting,
// FAKEMILL_START=hang waits without connecting. It greets on its standard output and
// error, so that tests see where they lead.
//
// FAKEMILL_RELAY=SERVER starts the real server program SERVER behind a pipe of its own
// and passes every request and answer between it and the desktop program, so that real
// documents are stamped; with FAKEMILL_KILL_AFTER_SAVE=NAME it kills the desktop program
// (its parent) with SIGKILL the moment it has passed on the answer to the save of the
// document whose file is named NAME.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "protocol/src/numbrell.pb.h"
#include "platform/src/pipe.h"
#include "platform/src/process.h"
#include "support/src/frame_header.h"
#include "support/src/text_encoding.h"

namespace {

std::string PathText(const numbrell::OsString& os_string) {
  std::vector<std::uint16_t> units(os_string.chars().begin(), os_string.chars().end());
  return support::utf16_to_wtf8(units);
}

std::string ScriptOf(const numbrell::RequestWrapper& request) {
  switch (request.request_case()) {
    case numbrell::RequestWrapper::kCountPages:
      return PathText(request.count_pages().file_path());
    case numbrell::RequestWrapper::kStamp:
      return PathText(request.stamp().file_path());
    case numbrell::RequestWrapper::kUndo:
      return PathText(request.undo().file_path());
    default:
      return {};
  }
}

void RecordLine(std::string_view line) {
  const char* folder = std::getenv("FAKEMILL_RECORD");
  if (folder == nullptr) return;
  std::ofstream out(std::string(folder) + "/" + std::to_string(::getpid()) + ".log", std::ios::app);
  out << line << "\n";
}

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? "(unset)" : value;
}

void Record(const numbrell::RequestWrapper& request) {
  RecordLine(request.uri() + " " + ScriptOf(request));
  for (const auto& [name, path] : request.initialize_fonts().ttf_path()) RecordLine("font " + name + " " + PathText(path));
}

[[noreturn]] void WaitForSignal() {
  for (;;) ::pause();
}

// Until SIGUSR1 comes (blocked since the start, so none is missed), or the connection
// closes, which ends the process as a server whose pipe closed.
void WaitForRelease(const platform::PipeStream& stream) {
  sigset_t waiting;
  sigemptyset(&waiting);
  pollfd connection{stream.fd(), POLLRDHUP, 0};
  if (::ppoll(&connection, 1, nullptr, &waiting) > 0) std::exit(0);
  // The signal has run its handler; the answer goes out.
}

bool ReadExact(platform::PipeStream& stream, std::span<std::uint8_t> out) {
  while (!out.empty()) {
    const support::IoResult<std::size_t> got = stream.read(out);
    if (!got.ok() || got.value() == 0) return false;
    out = out.subspan(got.value());
  }
  return true;
}

bool WriteFrame(platform::PipeStream& stream, std::uint32_t length, std::string_view body) {
  std::string frame(4, '\0');
  const std::array<std::uint8_t, 4> header = support::frame_header(length);
  std::copy(header.begin(), header.end(), frame.begin());
  frame += body;
  return stream.write_all(std::span(reinterpret_cast<const std::uint8_t*>(frame.data()), frame.size())).ok();
}

std::uint32_t NumberAfter(std::string_view script, std::string_view prefix) {
  std::uint32_t number = 0;
  script.remove_prefix(prefix.size());
  std::from_chars(script.data(), script.data() + script.size(), number);
  return number;
}

numbrell::ResponseWrapper Answer(const numbrell::RequestWrapper& request, const std::string& script) {
  numbrell::ResponseWrapper response;
  response.set_request_id(request.id());
  if (script.starts_with("fake:error:")) {
    numbrell::Error* const error = response.mutable_error();
    error->set_error_code(static_cast<numbrell::ErrorCode>(NumberAfter(script, "fake:error:")));
    (*error->mutable_notes())["message"] = "fakemill was told to fail";
    return response;
  }
  const std::uint32_t pages = script.starts_with("fake:pages:") ? NumberAfter(script, "fake:pages:") : 1;
  if (request.uri() == "/nbl/countpages") {
    response.mutable_count_pages()->set_page_count(pages);
    response.mutable_count_pages()->set_stamped(script.starts_with("fake:stamped:"));
  } else if (request.uri() == "/nbl/stamp") {
    response.mutable_stamp()->set_page_count(pages);
  } else if (request.uri() == "/nbl/save") {
    response.mutable_save();
  } else if (request.uri() == "/nbl/undo") {
    response.mutable_undo();
  }
  constexpr std::string_view kWarning = "fake:warning:";
  if (request.uri() == "/nbl/stamp" && script.starts_with(kWarning))
    response.mutable_stamp()->add_warnings(script.substr(kWarning.size()));
  return response;
}

int Serve(platform::PipeStream& stream) {
  std::string stamped;  // the script of the last stamp, which a save saves
  for (;;) {
    std::array<std::uint8_t, 4> header{};
    if (!ReadExact(stream, header)) return 1;
    std::string body(support::frame_length(header), '\0');
    if (!ReadExact(stream, std::span(reinterpret_cast<std::uint8_t*>(body.data()), body.size()))) return 1;
    numbrell::RequestWrapper request;
    if (!request.ParseFromString(body)) return 2;
    Record(request);
    if (request.uri() == "/nbl/initialize_fonts") continue;

    const std::string script = ScriptOf(request);
    if (request.uri() == "/nbl/stamp") stamped = script;
    if (request.uri() == "/nbl/save" && stamped == "fake:die-at-save") ::raise(SIGKILL);
    if (request.uri() == "/nbl/save" && stamped == "fake:stall-at-save") WaitForSignal();
    if (request.uri() == "/nbl/save" && stamped.starts_with("fake:hold-save:")) WaitForRelease(stream);
    if (request.uri() == "/nbl/stamp" && script.starts_with("fake:hold:")) WaitForRelease(stream);
    if (script == "fake:stall" || script.starts_with("fake:stall:")) WaitForSignal();
    if (script == "fake:die") ::raise(SIGKILL);
    if (script == "fake:close") {
      { platform::PipeStream closed = std::move(stream); }
      WaitForSignal();
    }
    if (script == "fake:huge") {
      WriteFrame(stream, 0xFFFFFFFFu, "");
      WaitForSignal();
    }
    bool written = false;
    if (script == "fake:empty")
      written = WriteFrame(stream, 0, "");
    else if (script == "fake:garbage")
      written = WriteFrame(stream, 3, "\xff\xff\xff");
    else {
      const std::string answer = Answer(request, script).SerializeAsString();
      written = WriteFrame(stream, static_cast<std::uint32_t>(answer.size()), answer);
    }
    if (!written) return 1;
  }
}

// One whole frame from `from`, written on to `to`; its body, or none when either end closed.
std::optional<std::string> PassFrame(platform::PipeStream& from, platform::PipeStream& to) {
  std::array<std::uint8_t, 4> header{};
  if (!ReadExact(from, header)) return std::nullopt;
  std::string body(support::frame_length(header), '\0');
  if (!ReadExact(from, std::span(reinterpret_cast<std::uint8_t*>(body.data()), body.size()))) return std::nullopt;
  if (!WriteFrame(to, static_cast<std::uint32_t>(body.size()), body)) return std::nullopt;
  return body;
}

int Relay(platform::PipeStream& desktop, const std::string& server_program) {
  // The desktop program as it started this process: never another that took its place.
  const pid_t parent = ::getppid();
  const char* const kill_after = std::getenv("FAKEMILL_KILL_AFTER_SAVE");
  support::IoResult<platform::PipeListener> listener =
      platform::PipeListener::create("fakemill-relay-" + std::to_string(::getpid()));
  if (!listener.ok()) return 1;
  const platform::Command command{server_program,
                                  {"connect-to-server", listener.value().path().string()},
                                  platform::Environment::of_current_process()};
  support::IoResult<platform::RunningProcess> server_process = platform::RunningProcess::spawn(command, STDERR_FILENO);
  if (!server_process.ok()) return 1;
  support::IoResult<platform::PipeStream> server = listener.value().accept_one();
  if (!server.ok()) return 1;
  std::string stamped;  // the file of the last stamp, which a save saves
  std::string last_uri;
  for (;;) {
    std::array<pollfd, 2> ends{{{desktop.fd(), POLLIN, 0}, {server.value().fd(), POLLIN, 0}}};
    if (::poll(ends.data(), ends.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return 1;
    }
    if (ends[0].revents != 0) {
      const std::optional<std::string> body = PassFrame(desktop, server.value());
      if (!body) return 0;
      numbrell::RequestWrapper request;
      if (!request.ParseFromString(*body)) return 2;
      Record(request);
      last_uri = request.uri();
      if (request.has_stamp()) stamped = ScriptOf(request);
    }
    if (ends[1].revents != 0) {
      if (!PassFrame(server.value(), desktop)) return 0;
      const bool save_answered = std::exchange(last_uri, {}) == "/nbl/save";
      if (save_answered && kill_after != nullptr && stamped.ends_with("/" + std::string(kill_after)) &&
          ::getppid() == parent)
        ::kill(parent, SIGKILL);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  // SIGUSR1 releases a held answer: it is blocked but while an answer is held, and has a
  // handler that does nothing, so that it only ends that wait.
  struct sigaction release {};
  release.sa_handler = [](int) {};
  ::sigaction(SIGUSR1, &release, nullptr);
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR1);
  ::sigprocmask(SIG_BLOCK, &blocked, nullptr);
  if (argc != 3 || std::string_view(argv[1]) != "connect-to-server") return 64;
  const std::string_view start = std::getenv("FAKEMILL_START") != nullptr ? std::getenv("FAKEMILL_START") : "";
  if (start == "exit") return 3;
  if (start == "hang") WaitForSignal();
  RecordLine("start PAGEMILL_LOG=" + Variable("PAGEMILL_LOG") + " MAGICK_HOME=" + Variable("MAGICK_HOME"));
  std::printf("fakemill %d says hello\n", static_cast<int>(::getpid()));
  std::fflush(stdout);
  std::fprintf(stderr, "fakemill %d complains\n", static_cast<int>(::getpid()));
  support::IoResult<platform::PipeStream> stream = platform::connect_pipe(argv[2]);
  if (!stream.ok()) return 1;
  if (const char* relay = std::getenv("FAKEMILL_RELAY"); relay != nullptr) return Relay(stream.value(), relay);
  return Serve(stream.value());
}
