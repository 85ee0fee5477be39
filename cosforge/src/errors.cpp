/*
 * Builds the messages of the library's exceptions. An error about one object gets the given text,
 * a line feed and the object's Dump output. That message is composed once, in the constructor, and
 * the object is kept as well so a handler can inspect it. The macro gives each one-object error a
 * constructor with its fixed text. The other errors format a path, a function name or an object
 * reference into a fixed sentence.
 */
#include "cosforge/src/errors.h"

#include <sstream>

#include "cosforge/src/obj.h"

namespace Cos {
namespace {

// Dump writes straight into the same stream as the text, so the full message exists before the
// base class is built from it.
std::string WithDump(std::string_view text, const Obj& object) {
  std::ostringstream message;
  message << text << '\n';
  object.Dump(message);
  return message.str();
}

}  // namespace

// This dereferences `object`, so it must not be null. The message reads *object before object_ is
// moved from the parameter, because bases are initialized before members.
Error::Error(RefCPtr<const Obj> object, std::string_view text)
    : TextException(WithDump(text, *object)), object_(std::move(object)) {}

// Takes a message that already holds the dump, for errors whose text needs runtime values, as
// IndexError does with its index.
Error::Error(RefCPtr<const Obj> object, std::string message, WholeMessage)
    : TextException(std::move(message)), object_(std::move(object)) {}

// These are defined here, where obj.h makes Obj a complete type, rather than in the header, which
// only declares it.
Error::Error(const Error&) = default;
Error& Error::operator=(const Error&) = default;
Error::~Error() = default;

// Defines the one-argument constructor of each error declared with COS_OBJECT_ERROR. It passes the
// fixed text to Base; TypeError and NotContainerError inherit Error's protected constructor for
// this.
#define COS_OBJECT_ERROR_TEXT(Name, Base, text) \
  Name::Name(RefCPtr<const Obj> object) : Base(std::move(object), text) {}

COS_OBJECT_ERROR_TEXT(NoOffsetError, TypeError, "The offset of this object is not tracked.")
COS_OBJECT_ERROR_TEXT(NoDictError, TypeError, "This object does not have a dictionary.")
COS_OBJECT_ERROR_TEXT(BadStreamDictError, TypeError,
                      "A stream's dictionary must be a direct dictionary in the same document.")
COS_OBJECT_ERROR_TEXT(NotIntegerError, TypeError, "Expecting integer.")
COS_OBJECT_ERROR_TEXT(NotDoubleError, TypeError, "Expecting double.")
COS_OBJECT_ERROR_TEXT(NotStringError, TypeError, "Expecting string.")
COS_OBJECT_ERROR_TEXT(NotNameError, TypeError, "Expecting name.")
COS_OBJECT_ERROR_TEXT(NotArrayError, NotContainerError, "Expecting an array.")
COS_OBJECT_ERROR_TEXT(NotDictError, NotContainerError, "Expecting a dictionary.")
COS_OBJECT_ERROR_TEXT(NotStreamError, NotContainerError, "Expecting a stream.")
COS_OBJECT_ERROR_TEXT(ContainSelfError, Error, "This object cannot contain itself.")
COS_OBJECT_ERROR_TEXT(AlreadyContainedError, Error, "This direct object already has a container.")
COS_OBJECT_ERROR_TEXT(IndirectError, Error, "Cannot get the ObjKey of a direct object.")
COS_OBJECT_ERROR_TEXT(DocMismatchError, Error,
                      "The container and the object to insert belong to different documents.")

#undef COS_OBJECT_ERROR_TEXT

IndexError::IndexError(RefCPtr<const Obj> object, std::uint32_t index)
    : Error(object, WithDump("Index out of range: " + std::to_string(index), *object), WholeMessage{}) {}

// For the function "Parse" the text is "The function Parse() has not yet been implemented."
NotImplementedError::NotImplementedError(std::string_view function)
    : TextException("The function " + std::string(function) + "() has not yet been implemented.") {}

BadObjectRefError::BadObjectRefError(std::uint32_t number, std::uint32_t generation)
    : TextException("The object ref " + std::to_string(number) + " " + std::to_string(generation) +
                    " R is not in the xref table.") {}

FileAlreadyExistsError::FileAlreadyExistsError(std::string_view utf8_path)
    : TextException("Cannot create file because it already exists: " + std::string(utf8_path)) {}

FileOpenFailedError::FileOpenFailedError(std::string_view utf8_path)
    : TextException("Error while attempting to open file " + std::string(utf8_path)) {}

CantAppendStreamError::CantAppendStreamError()
    : TextException("The file was opened in read only mode.  It can't be appended.") {}

BadStreamError::BadStreamError()
    : WriterError("The std::ostream passed to the Writer was bad() or failed().") {}

StreamWriteError::StreamWriteError() : WriterError("There was an error while writing to the stream.") {}

FileTooLargeError::FileTooLargeError()
    : WriterError("The file has grown past 4 GB, which its cross-reference table cannot address.") {}


}  // namespace Cos
