#pragma once

#include <string>
#include <string_view>

#include "pagemillcore/src/answers/failure.h"
#include "protocol/src/bindings.h"

// The one boundary between a handler's failure and the protocol message `Error`: the
// handlers speak in failures, and only what answers the client turns them into Errors.
namespace pagemillcore::answers::error {

inline constexpr std::string_view kLogTarget = "pagemillcore::server::error";

// The Error that the client is told of a failure, by its road:
// - a refusal: its kind's code, its words under the note the kind calls for;
// - a file-system error: the code of its kind, its text in the note "message";
// - a chain: the code by its root (a PdfError by its kind, a refusal as above, a
//   file-system error by its kind, anything else Internal), and the texts of every
//   layer, each followed by CR LF, in the note "message"; a refusal that explains itself
//   ends those texts with its explanation rather than its own text form.
// The notes added to the failure come last. A failure from below writes one line, at
// level ERROR; a refusal is the answer itself and writes none.
numbrell::Error to_protocol(const HandlerFailure& failure);

}  // namespace pagemillcore::answers::error

namespace numbrell {

// The display text of an Error: its protobuf text format on one line
// ("error_code: NotFound notes { ... }").
std::string describe_error(const Error& error);

}  // namespace numbrell
