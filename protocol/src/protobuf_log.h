#pragma once

namespace protocol {

// Sends protobuf's own diagnostics (for example a request string that is not UTF-8)
// to our logger under the target "protobuf" instead of standard error. Called once
// at start-up, before any message is parsed.
void route_protobuf_logs();

}  // namespace protocol
