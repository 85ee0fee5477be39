#include "deskmill/src/core/pool/server_error_map.h"

#include "deskmill/src/core/app/exceptions.h"

namespace deskmill {
namespace {

// A note the server always sends with its code; an absent one reads as empty, so that
// the answer still becomes the exception of its code.
std::string Note(const numbrell::Error& error, const std::string& key) {
  const auto found = error.notes().find(key);
  return found == error.notes().end() ? std::string() : found->second;
}

}  // namespace

std::string NoteSuffix(const std::string& text, const numbrell::Error& error) {
  const auto message = error.notes().find("message");
  if (message == error.notes().end()) return text;
  return text + "\r\n" + message->second;
}

void MapServerError(const numbrell::ResponseWrapper& response) {
  if (!response.has_error()) return;
  const numbrell::Error& error = response.error();
  switch (static_cast<int>(error.error_code())) {
    case numbrell::Corrupt:
      throw UnreadableDocumentException(NoteSuffix("The file is corrupt.", error));
    case numbrell::Encrypted:
      throw FileEncryptedException();
    case numbrell::Permission:
      throw PermissionDeniedException(
          NoteSuffix("The operating system denied you permission to read or write the file.", error));
    case numbrell::NotFound:
      throw UnreadableDocumentException("The file was not found.");
    case numbrell::Internal:
      throw InternalErrorException(NoteSuffix("Internal error.", error));
    case numbrell::Device:
      throw DeviceErrorException();
    case numbrell::UnknownFileFormat:
      throw UnreadableDocumentException(NoteSuffix("The file format is not understood by this program.", error));
    case numbrell::NoSuchUri:
      throw InternalErrorException("Bad uri: " + Note(error, "uri"));
    case numbrell::Unimplemented:
      throw InternalErrorException("Unimplemented feature: " + Note(error, "feature"));
    case numbrell::BadRequest:
      throw InternalErrorException("Bad request: " + Note(error, "explanation"));
    case numbrell::NoUndoHistory:
      throw TiffHistoryException("The file has no stamp to undo.");
    case numbrell::NoPendingSave:
      throw InternalErrorException("No pending save.");
    case numbrell::OtherIoError:
      throw InternalErrorException(Note(error, "message"));
    default:
      return;
  }
}

}  // namespace deskmill
