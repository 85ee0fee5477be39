#pragma once

// The exceptions of the desktop program. Every failure it throws derives from
// DesktopException and carries an English text (UTF-8) that the windows convert for
// display; UserCanceledException alone is no failure.

#include <cstdint>
#include <exception>
#include <string>

#include "support/src/text_exception.h"

namespace deskmill {

// What kind of failure an exception of the desktop program is, for a window that tells
// it without knowing its class.
enum class ErrorKind {
  kFailure,     // something the program could not do; its text says what
  kInternal,    // a request or answer that should not have happened
  kPermission,  // the system refused access to a file or folder
  kEncrypted,   // a protected document that cannot be changed
  kDevice,      // a disk failed to read or write
  kDocument,    // a document that cannot be worked on as it is
  kConnection,  // a stamping server, its start or its connection
  kRefused,     // a value or request refused before any work is done
  kFile,        // a file of the program's own (a list, a sheet) not read or written
  kUnavailable, // the work cannot start now
  kCanceled,    // the user stopped it; nothing failed
};

// The one root of the desktop program's failures: a kind and an English text (UTF-8)
// that the windows convert for display.
class DesktopException : public support::TextException {
 public:
  DesktopException(ErrorKind kind, std::string text) : TextException(std::move(text)), kind_(kind) {}
  ErrorKind kind() const { return kind_; }

 private:
  ErrorKind kind_;
};

// A failure of one kind whose text is given by its thrower; the program's named failures
// are thin classes of it.
template <ErrorKind Kind>
class DesktopError : public DesktopException {
 public:
  explicit DesktopError(std::string text) : DesktopException(Kind, std::move(text)) {}
};

// A failure whose text is given by its thrower.
class WhatException : public DesktopException {
 public:
  explicit WhatException(std::string text) : DesktopException(ErrorKind::kFailure, std::move(text)) {}

 protected:
  WhatException(ErrorKind kind, std::string text) : DesktopException(kind, std::move(text)) {}
};

class PermissionDeniedException : public WhatException {
 public:
  explicit PermissionDeniedException(std::string text) : WhatException(ErrorKind::kPermission, std::move(text)) {}
};

class InternalErrorException : public WhatException {
 public:
  explicit InternalErrorException(std::string text) : WhatException(ErrorKind::kInternal, std::move(text)) {}
};

class FileEncryptedException : public DesktopException {
 public:
  FileEncryptedException() : DesktopException(ErrorKind::kEncrypted, "The file is encrypted and cannot be modified.") {}
};

class DeviceErrorException : public DesktopException {
 public:
  DeviceErrorException() : DesktopException(ErrorKind::kDevice, "There was a problem reading from or writing to the device.") {}
};

// A server's answer that the document is corrupt, not there, or of a format the server
// does not read.
class UnreadableDocumentException : public DesktopError<ErrorKind::kDocument> {
 public:
  using DesktopError::DesktopError;
};

// A document whose name holds a control character: no list keeps it, and no server is
// asked about it.
class ControlCharacterNameException : public DesktopException {
 public:
  ControlCharacterNameException() : DesktopException(ErrorKind::kDocument, "The name holds a control character.") {}
};

// A document that carries no stamp of ours to undo.
class TiffHistoryException : public DesktopError<ErrorKind::kDocument> {
 public:
  using DesktopError::DesktopError;
};

// A failure of a server connection or of the pool's bookkeeping. The code is the
// system's error number (0 when the pool itself found the fault).
class IoException : public DesktopException {
 public:
  IoException(std::uint32_t code, std::string text)
      : DesktopException(ErrorKind::kConnection, std::move(text)), code_(code) {}
  // The system's text for the error number.
  static IoException fromErrno(int error_number);

  std::uint32_t code() const { return code_; }

 private:
  std::uint32_t code_;
};

// The pool has no server left and can start none: whatever waits for one would wait
// for ever.
class NoServerLeftException : public IoException {
 public:
  explicit NoServerLeftException(std::string text) : IoException(0, std::move(text)) {}
};

// The system's message for an error number, "Broken pipe (os error 32)"; empty for 0
// and for a number the system has no text for.
std::string SystemErrorText(std::uint32_t code);

// Thrown by value when the user has asked a run to stop. Deliberately outside the
// std::exception hierarchy, so that handlers of failures let a cancel pass.
class UserCanceledException {};

}  // namespace deskmill

// Failures to create a server's pipe or process.
namespace hxl {

class CreatePipeFailedException : public deskmill::DesktopException {
 public:
  explicit CreatePipeFailedException(const std::string& pipe_name)
      : DesktopException(deskmill::ErrorKind::kConnection, "Failed to create pipe " + pipe_name) {}
};

class CreateProcessFailedException : public deskmill::DesktopException {
 public:
  CreateProcessFailedException(const std::string& command_line, std::uint32_t code)
      : DesktopException(deskmill::ErrorKind::kConnection, "Failed to create process " + command_line),
        code_(code) {}
  std::uint32_t code() const { return code_; }

 private:
  std::uint32_t code_;
};

}  // namespace hxl
