#pragma once

#include <optional>
#include <string>

#include "pagemill/src/server/handlers.h"
#include "pagemill/src/server/server_state.h"
#include "protocol/src/bindings.h"

namespace pagemill::server {

inline constexpr std::string_view kLogTarget = "pagemill::server";

// Decodes one request body and serves it. Yields the encoded ResponseWrapper, or
// nothing when no reply is due ("/nbl/initialize_fonts"). A body that does not decode
// is answered with BadRequest and an empty request_id; the connection goes on.
std::optional<std::string> handle_message(ServerState& state, const Handlers& handlers,
                                          std::string body);

// Serves a decoded request by its uri alone (byte for byte, case-sensitive), keeping,
// taking or discarding the pending save as the uri requires.
std::optional<std::string> dispatch(ServerState& state, const Handlers& handlers,
                                    numbrell::RequestWrapper request);

}  // namespace pagemill::server
