#include "pagemillcore/src/server/error.h"

#include <fmt/format.h>

#include <iterator>
#include <vector>

#include "pagemillcore/src/server/message_text.h"
#include "support/src/log.h"

namespace pagemillcore::server::error {
namespace {

// What each kind of file-system error becomes in the protocol, and the name the log
// gives it; the last row stands for any kind not listed.
struct KindMapping {
  support::IoKind kind;
  ErrorCode code;
  std::string_view name;
};

constexpr KindMapping kKindMappings[] = {
    {support::IoKind::NotFound, numbrell::NotFound, "NotFound"},
    {support::IoKind::PermissionDenied, numbrell::Permission, "PermissionDenied"},
    {support::IoKind::InvalidInput, numbrell::Corrupt, "InvalidInput"},
    {support::IoKind::InvalidData, numbrell::Corrupt, "InvalidData"},
    {support::IoKind::UnexpectedEof, numbrell::OtherIoError, "UnexpectedEof"},
    {support::IoKind::Other, numbrell::OtherIoError, "Other"},
};

const KindMapping& mapping_for(support::IoKind kind) {
  for (const KindMapping& mapping : kKindMappings)
    if (mapping.kind == kind) return mapping;
  return kKindMappings[std::size(kKindMappings) - 1];
}

// The chain's own line already tells the failure, so its file-system root is mapped
// without a line of its own: one failure, one line, at one level.
Error unlogged_from_io_error(const support::IoError& io_error) {
  Error error;
  error.set_error_code(mapping_for(io_error.kind).code);
  (*error.mutable_notes())["message"] = io_error.message;
  return error;
}

// A refusal's own words stand for it in the joined texts: its display text would repeat
// the whole Error, notes and all, inside one of its own notes.
std::string root_line(const support::ErrorChain& chain) {
  if (const auto* protocol_error = chain.find<Error>()) {
    const auto explanation = protocol_error->notes().find("explanation");
    if (explanation != protocol_error->notes().end()) return explanation->second;
  }
  return chain.chain().back();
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
  const KindMapping& mapping = mapping_for(io_error.kind);
  Error error = unlogged_from_io_error(io_error);
  support::log_error(kLogTarget, "from_io_error: IoError {{ errno: {}, kind: {}, message: {:?} }} -> {}",
                     io_error.os_errno, mapping.name, io_error.message, message_text(error));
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
  const std::vector<std::string> texts = chain.chain();
  std::string joined;
  for (std::size_t layer = 0; layer < texts.size(); ++layer) {
    joined += layer + 1 == texts.size() ? root_line(chain) : texts[layer];
    joined += "\r\n";
  }
  support::log_error(kLogTarget, "{}", joined);

  Error error;
  if (const auto* pdf_error = chain.find<pdfkiln::PdfError>()) {
    error = from_pdf_error(*pdf_error);
  } else if (const auto* protocol_error = chain.find<Error>()) {
    error = *protocol_error;
  } else if (const auto* io_error = chain.find<support::IoError>()) {
    error = unlogged_from_io_error(*io_error);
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
