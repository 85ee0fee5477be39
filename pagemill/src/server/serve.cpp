/*
 * Runs the request loop of one connection. run_server creates the pipe and accepts one client, and
 * connect_to_server joins a pipe that already exists; both hand the stream to serve_messages.
 * serve_messages wraps the stream in a buffered reader and a framing reply sink for serve_frames.
 * Each entry point builds a fresh ServerState, so fonts and any pending save last only as long as
 * that connection.
 */
#include "pagemill/src/server/serve.h"

#include "pagemill/src/server/dispatch.h"
#include "support/src/log.h"

namespace pagemill::server {

support::IoResult<void> serve_frames(BufferedPipeReader& reader, const ReplySink& send, ServerState& state,
                                     const Handlers& handlers) {
  for (;;) {
    // This end check is made only between frames, so only an end found here is the normal finish
    // and returns success.
    if (TRY(reader.at_end())) return {};
    support::IoResult<std::string> body = read_frame(reader);
    if (!body.ok()) return std::move(body).error();
    const std::optional<std::string> reply = handle_message(state, handlers, std::move(body).value());
    // Messages that get no reply, such as font initialisation, write nothing, and the loop goes on
    // to read the next frame.
    if (!reply) continue;
    if (support::IoResult<void> sent = send(*reply); !sent.ok()) return std::move(sent).error();
  }
}

support::IoResult<void> serve_messages(platform::PipeStream& stream, ServerState& state,
                                const Handlers& handlers) {
  BufferedPipeReader reader(stream);
  return serve_frames(
      reader, [&stream](std::string_view body) { return write_frame(stream, body); }, state, handlers);
}

support::IoResult<void> connect_to_server(std::string_view pipe_name, const Handlers& handlers) {
  ServerState state;
  support::IoResult<platform::PipeStream> stream = platform::connect_pipe(pipe_name);
  if (!stream.ok()) return std::move(stream).error();
  return serve_messages(stream.value(), state, handlers);
}

support::IoResult<void> run_server(std::string_view pipe_name, const Handlers& handlers) {
  ServerState state;
  support::IoResult<platform::PipeListener> listener = platform::PipeListener::create(pipe_name);
  if (!listener.ok()) return std::move(listener).error();
  support::log_info(kLogTarget, "Waiting for a client on {}", listener.value().path().string());
  support::IoResult<platform::PipeStream> stream = listener.value().accept_one();
  if (!stream.ok()) return std::move(stream).error();
  return serve_messages(stream.value(), state, handlers);
}

}  // namespace pagemill::server
