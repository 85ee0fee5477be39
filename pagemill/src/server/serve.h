#pragma once

#include <functional>
#include <string_view>

#include "pagemill/src/server/framing.h"
#include "pagemill/src/server/handlers.h"
#include "pagemill/src/server/server_state.h"
#include "platform/src/pipe.h"
#include "support/src/io_error.h"

// One connection, one request at a time. Every way out is an error: even the client
// closing the pipe ends the loop, with "failed to fill whole buffer".
namespace pagemill::server {

// Takes one reply body and frames it to the client.
using ReplySink = std::function<support::IoResult<void>(std::string_view body)>;

// The message loop over any reader: hands every reply to `send`, until a read or a send
// fails; returns that failure.
support::IoError serve_frames(BufferedPipeReader& reader, const ReplySink& send, ServerState& state,
                              const Handlers& handlers);

// Reads frames, answers each (except "/nbl/initialize_fonts") with one frame, until a
// read or write fails; returns that failure.
support::IoError serve_messages(platform::PipeStream& stream, ServerState& state,
                                const Handlers& handlers);

// Serves as the client end of a pipe that somebody else created.
support::IoError connect_to_server(std::string_view pipe_name, const Handlers& handlers);

// Creates the pipe, waits for one client and serves it.
support::IoError run_server(std::string_view pipe_name, const Handlers& handlers);

}  // namespace pagemill::server
