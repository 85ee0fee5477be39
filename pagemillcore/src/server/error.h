#pragma once

#include <string>
#include <string_view>

#include "pagemillcore/src/server/bindings.h"
#include "pdfkiln/src/pdferror.h"
#include "support/src/error_chain.h"
#include "support/src/io_error.h"
#include "support/src/result.h"

// The protocol message `Error` is the server's only error type at the handler
// boundary. The generated class cannot carry our constructors, so they live in
// pagemillcore::server::error; the conversions log under that module's path.
namespace pagemillcore::server::error {

using numbrell::Error;
using numbrell::ErrorCode;

inline constexpr std::string_view kLogTarget = "pagemillcore::server::error";

Error with_code(ErrorCode code);
Error with_note(ErrorCode code, std::string key, std::string value);
// NoSuchUri with the note "uri".
Error no_such_uri(std::string uri);
// BadRequest with the note "explanation".
Error bad_request(std::string explanation);

// A file-system error by its kind, with its text in the note "message". Each conversion
// logs the failure once, at level ERROR.
Error from_io_error(support::IoError error);
Error from_pdf_error(const pdfkiln::PdfError& error);
// An error chain by its root (PdfError, then Error, then IoError, else Internal), with
// the texts of every layer, each followed by CR LF, in the note "message"; a root Error
// with an "explanation" is written there as that explanation.
Error from_any_error(support::ErrorChain error);

}  // namespace pagemillcore::server::error

namespace pagemillcore::server {

// What every request handler returns: its response message or a protocol Error.
template <class Response>
using HandlerResult = support::Result<Response, numbrell::Error>;

}  // namespace pagemillcore::server

namespace numbrell {

// The display text of an Error as the root of an ErrorChain or as the program's
// failure: its protobuf text format on one line ("error_code: NotFound notes { ... }").
std::string describe_error(const Error& error);

}  // namespace numbrell
