#include "pagemillcore/src/answers/error.h"

#include <fmt/format.h>

#include <cstddef>
#include <vector>

#include "pdfkiln/src/pdferror.h"
#include "protocol/src/message_text.h"
#include "protocol/src/note_keys.h"
#include "support/src/log.h"

namespace pagemillcore::answers::error {
namespace {

using numbrell::Error;
using numbrell::ErrorCode;
using protocol::kExplanationNote;
using protocol::kFeatureNote;
using protocol::kMessageNote;
using protocol::kUriNote;
using protocol::message_text;

// The row of a table of kinds for `kind`; the last row stands for any kind not listed.
template <class Row, std::size_t count, class Kind>
const Row& row_for(const Row (&rows)[count], Kind kind) {
  for (const Row& row : rows)
    if (row.kind == kind) return row;
  return rows[count - 1];
}

// What each kind of file-system error becomes in the protocol, and the name the log
// gives it.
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

// What each kind of refusal becomes in the protocol, and the note its words go under.
struct RefusalMapping {
  Refusal::Kind kind;
  ErrorCode code;
  std::string_view note;
};

constexpr RefusalMapping kRefusalMappings[] = {
    {Refusal::Kind::Corrupt, numbrell::Corrupt, kMessageNote},
    {Refusal::Kind::Encrypted, numbrell::Encrypted, kMessageNote},
    {Refusal::Kind::Internal, numbrell::Internal, kMessageNote},
    {Refusal::Kind::UnknownFileFormat, numbrell::UnknownFileFormat, kMessageNote},
    {Refusal::Kind::NoSuchUri, numbrell::NoSuchUri, kUriNote},
    {Refusal::Kind::Unimplemented, numbrell::Unimplemented, kFeatureNote},
    {Refusal::Kind::BadRequest, numbrell::BadRequest, kExplanationNote},
    {Refusal::Kind::NoUndoHistory, numbrell::NoUndoHistory, kMessageNote},
    {Refusal::Kind::NoPendingSave, numbrell::NoPendingSave, kMessageNote},
    {Refusal::Kind::OtherIoError, numbrell::OtherIoError, kMessageNote},
};

Error from_refusal(const Refusal& refusal) {
  const RefusalMapping& mapping = row_for(kRefusalMappings, refusal.kind());
  Error error;
  error.set_error_code(mapping.code);
  if (refusal.words()) (*error.mutable_notes())[std::string(mapping.note)] = *refusal.words();
  return error;
}

// The chain's own line already tells the failure, so its file-system root is mapped
// without a line of its own: one failure, one line, at one level.
Error unlogged_from_io_error(const support::IoError& io_error) {
  Error error;
  error.set_error_code(row_for(kKindMappings, io_error.kind).code);
  (*error.mutable_notes())[std::string(kMessageNote)] = io_error.message;
  return error;
}

// A file error (a file gone, a folder closed to us, a full disk) is answered with its
// own code and text, which the client shows; the servers of the desktop log at info, so
// the line is there for a closer look only and would otherwise read as a fault of ours.
constexpr support::LogLevel kFileErrorLevel = support::LogLevel::Debug;

Error from_io_error(const support::IoError& io_error) {
  Error error = unlogged_from_io_error(io_error);
  support::log_at(kFileErrorLevel, kLogTarget, "from_io_error: IoError {{ errno: {}, kind: {}, message: {:?} }} -> {}",
                  io_error.os_errno, row_for(kKindMappings, io_error.kind).name, io_error.message, message_text(error));
  return error;
}

Error from_pdf_error(const pdfkiln::PdfError& pdf_error) {
  Error error;
  switch (pdf_error.kind()) {
    case pdfkiln::PdfError::Kind::Encrypted:
      error.set_error_code(numbrell::Encrypted);
      return error;
    case pdfkiln::PdfError::Kind::Unimplemented:
      error.set_error_code(numbrell::Unimplemented);
      (*error.mutable_notes())[std::string(kFeatureNote)] = pdf_error.feature();
      return error;
    case pdfkiln::PdfError::Kind::TypeMismatch:
    case pdfkiln::PdfError::Kind::BadNameTree:
      break;
  }
  error.set_error_code(numbrell::Corrupt);
  return error;
}

// A refusal's own words stand for it in the joined texts when they explain it: its
// display text would repeat the whole Error, notes and all, inside one of its own notes.
std::string root_line(const support::ErrorChain& chain) {
  const auto* refusal = chain.find<Refusal>();
  if (refusal && refusal->words() && row_for(kRefusalMappings, refusal->kind()).note == kExplanationNote)
    return *refusal->words();
  return chain.chain().back();
}

Error from_any_error(const support::ErrorChain& chain) {
  const std::vector<std::string> texts = chain.chain();
  std::string joined;
  for (std::size_t layer = 0; layer < texts.size(); ++layer) {
    joined += layer + 1 == texts.size() ? root_line(chain) : texts[layer];
    joined += "\r\n";
  }

  Error error;
  support::LogLevel level = support::LogLevel::Error;
  if (const auto* pdf_error = chain.find<pdfkiln::PdfError>()) {
    error = from_pdf_error(*pdf_error);
  } else if (const auto* refusal = chain.find<Refusal>()) {
    error = from_refusal(*refusal);
  } else if (const auto* io_error = chain.find<support::IoError>()) {
    error = unlogged_from_io_error(*io_error);
    level = kFileErrorLevel;
  } else {
    error.set_error_code(numbrell::Internal);
  }
  support::log_at(level, kLogTarget, "{}", joined);
  (*error.mutable_notes())[std::string(kMessageNote)] = std::move(joined);
  return error;
}

}  // namespace

Error to_protocol(const HandlerFailure& failure) {
  Error error;
  switch (failure.road()) {
    case HandlerFailure::Road::Refusal:
      error = from_refusal(*failure.chain().find<Refusal>());
      break;
    case HandlerFailure::Road::IoError:
      error = from_io_error(*failure.chain().find<support::IoError>());
      break;
    case HandlerFailure::Road::Chain:
      error = from_any_error(failure.chain());
      break;
  }
  for (const auto& [key, value] : failure.added_notes()) (*error.mutable_notes())[key] = value;
  return error;
}

}  // namespace pagemillcore::answers::error

namespace pagemillcore::answers {

std::string describe_error(const Refusal& refusal) { return numbrell::describe_error(error::from_refusal(refusal)); }

}  // namespace pagemillcore::answers

namespace numbrell {

std::string describe_error(const Error& error) { return protocol::one_line_text_format(error); }

}  // namespace numbrell
