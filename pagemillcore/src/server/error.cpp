#include "pagemillcore/src/server/error.h"

#include <fmt/format.h>

#include "pagemillcore/src/server/message_text.h"
#include "support/src/log.h"

namespace pagemillcore::server::error {
namespace {

ErrorCode code_for_kind(support::IoKind kind) {
  switch (kind) {
    case support::IoKind::NotFound:
      return numbrell::NotFound;
    case support::IoKind::PermissionDenied:
      return numbrell::Permission;
    case support::IoKind::InvalidInput:
    case support::IoKind::InvalidData:
      return numbrell::Corrupt;
    case support::IoKind::UnexpectedEof:
    case support::IoKind::Other:
      return numbrell::OtherIoError;
  }
  return numbrell::OtherIoError;
}

std::string_view kind_name(support::IoKind kind) {
  switch (kind) {
    case support::IoKind::NotFound:
      return "NotFound";
    case support::IoKind::PermissionDenied:
      return "PermissionDenied";
    case support::IoKind::InvalidInput:
      return "InvalidInput";
    case support::IoKind::InvalidData:
      return "InvalidData";
    case support::IoKind::UnexpectedEof:
      return "UnexpectedEof";
    case support::IoKind::Other:
      return "Other";
  }
  return "Other";
}

}  // namespace

Error with_code(ErrorCode code) {
  Error error;
  error.set_error_code(code);
  return error;
}

Error with_note(ErrorCode code, std::string key, std::string value) {
  Error error = with_code(code);
  (*error.mutable_notes())[std::move(key)] = std::move(value);
  return error;
}

Error no_such_uri(std::string uri) { return with_note(numbrell::NoSuchUri, "uri", std::move(uri)); }

Error bad_request(std::string explanation) {
  return with_note(numbrell::BadRequest, "explanation", std::move(explanation));
}

Error from_io_error(support::IoError io_error) {
  const ErrorCode code = code_for_kind(io_error.kind);
  Error error = with_note(code, "message", io_error.message);
  support::log_debug(kLogTarget, "from_io_error: IoError {{ errno: {}, kind: {}, message: {:?} }} -> {}",
                     io_error.os_errno, kind_name(io_error.kind), io_error.message,
                     message_text(error));
  return error;
}

Error from_pdf_error(const pdfkiln::PdfError& pdf_error) {
  switch (pdf_error.kind()) {
    case pdfkiln::PdfError::Kind::Encrypted:
      return with_code(numbrell::Encrypted);
    case pdfkiln::PdfError::Kind::Unimplemented:
      return with_note(numbrell::Unimplemented, "feature", pdf_error.feature());
    case pdfkiln::PdfError::Kind::TypeMismatch:
    case pdfkiln::PdfError::Kind::BadNameTree:
      return with_code(numbrell::Corrupt);
  }
  return with_code(numbrell::Corrupt);
}

Error from_any_error(support::ErrorChain chain) {
  std::string joined;
  for (const std::string& text : chain.chain()) {
    joined += text;
    joined += "\r\n";
  }
  support::log_error(kLogTarget, "{}", joined);

  Error error;
  if (const auto* pdf_error = chain.find<pdfkiln::PdfError>()) {
    error = from_pdf_error(*pdf_error);
  } else if (const auto* protocol_error = chain.find<Error>()) {
    error = *protocol_error;
  } else if (const auto* io_error = chain.find<support::IoError>()) {
    error = from_io_error(*io_error);
  } else {
    error = with_code(numbrell::Internal);
  }
  (*error.mutable_notes())["message"] = std::move(joined);
  return error;
}

}  // namespace pagemillcore::server::error

namespace numbrell {

std::string describe_error(const Error& error) {
  return pagemillcore::server::one_line_text_format(error);
}

}  // namespace numbrell
