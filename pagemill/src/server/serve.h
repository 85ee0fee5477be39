#pragma once

#include <functional>
#include <string_view>

#include "pagemill/src/server/framing.h"
#include "pagemill/src/server/handlers.h"
#include "pagemill/src/server/server_state.h"
#include "platform/src/pipe.h"
#include "support/src/io_error.h"

// One connection, one request at a time, until the client closes it between two
// requests, which is the normal end; a connection lost in the middle of a request, or a
// reply that cannot be written, ends it with an error.
namespace pagemill::server {

// Takes one reply body and frames it to the client.
using ReplySink = std::function<support::IoResult<void>(std::string_view body)>;

// The message loop over any reader: hands every reply to `send`, until the data ends
// between two frames (success) or a read or a send fails (that failure).
support::IoResult<void> serve_frames(BufferedPipeReader& reader, const ReplySink& send, ServerState& state,
                              const Handlers& handlers);

// Reads frames and answers each (except "/nbl/initialize_fonts") with one frame, until
// the client closes the connection or a read or write fails.
support::IoResult<void> serve_messages(platform::PipeStream& stream, ServerState& state,
                                const Handlers& handlers);

// Serves as the client end of a pipe that somebody else created.
support::IoResult<void> connect_to_server(std::string_view pipe_name, const Handlers& handlers);

// Creates the pipe, waits for one client and serves it.
support::IoResult<void> run_server(std::string_view pipe_name, const Handlers& handlers);

}  // namespace pagemill::server
