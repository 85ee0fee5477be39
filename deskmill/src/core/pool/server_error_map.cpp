/*
 * Turns a server's Error answer into the program's exception. MapServerError switches on the error
 * code and throws an AnsweredFailure of the matching type, keeping the Error alongside it so that
 * the words shown can follow its code and notes. ErrorNote and NoteSuffix build the texts from the
 * notes map.
 */
#include "deskmill/src/core/pool/server_error_map.h"

#include "deskmill/src/core/app/exceptions.h"
#include "protocol/src/note_keys.h"

namespace deskmill {

using protocol::kExplanationNote;
using protocol::kFeatureNote;
using protocol::kMessageNote;
using protocol::kUriNote;

std::string ErrorNote(const numbrell::Error& error, std::string_view key) {
  // A missing key gives an empty string rather than throwing, so a code whose note is absent still
  // maps to its exception.
  const auto found = error.notes().find(std::string(key));
  return found == error.notes().end() ? std::string() : found->second;
}

std::string NoteSuffix(const std::string& text, const numbrell::Error& error) {
  const auto message = error.notes().find(std::string(kMessageNote));
  // Without a message note the text is returned unchanged; otherwise the note follows on its own
  // line after a CRLF.
  if (message == error.notes().end()) return text;
  return text + "\r\n" + message->second;
}

void MapServerError(const numbrell::ResponseWrapper& response) {
  if (!response.has_error()) return;
  const numbrell::Error& error = response.error();
  // The code is compared as an int, so a value outside the listed cases reaches default and
  // returns as though the response held no error.
  switch (static_cast<int>(error.error_code())) {
    case numbrell::Corrupt:
      throw AnsweredFailure<UnreadableDocumentException>(error, NoteSuffix("The file is corrupt.", error));
    case numbrell::Encrypted:
      // Encrypted and Device pass no text, so those exceptions keep the wording of their own
      // constructors.
      throw AnsweredFailure<FileEncryptedException>(error);
    case numbrell::Permission:
      throw AnsweredFailure<PermissionDeniedException>(
          error, NoteSuffix("The operating system denied you permission to read or write the file.", error));
    case numbrell::NotFound:
      throw AnsweredFailure<UnreadableDocumentException>(error, "The file was not found.");
    case numbrell::Internal:
      throw AnsweredFailure<InternalErrorException>(error, NoteSuffix("Internal error.", error));
    case numbrell::Device:
      throw AnsweredFailure<DeviceErrorException>(error);
    case numbrell::UnknownFileFormat:
      throw AnsweredFailure<UnreadableDocumentException>(
          error, NoteSuffix("The file format is not understood by this program.", error));
    case numbrell::NoSuchUri:
      // With no uri note the text stops after the colon, as "Bad uri: ".
      throw AnsweredFailure<InternalErrorException>(error, "Bad uri: " + ErrorNote(error, kUriNote));
    case numbrell::Unimplemented:
      throw AnsweredFailure<InternalErrorException>(error, "Unimplemented feature: " + ErrorNote(error, kFeatureNote));
    case numbrell::BadRequest:
      throw AnsweredFailure<InternalErrorException>(error, "Bad request: " + ErrorNote(error, kExplanationNote));
    case numbrell::NoUndoHistory:
      throw AnsweredFailure<TiffHistoryException>(error, "The file has no stamp to undo.");
    case numbrell::NoPendingSave:
      throw AnsweredFailure<InternalErrorException>(error, "No pending save.");
    case numbrell::OtherIoError:
      throw AnsweredFailure<InternalErrorException>(error, ErrorNote(error, kMessageNote));
    default:
      return;
  }
}

}  // namespace deskmill
