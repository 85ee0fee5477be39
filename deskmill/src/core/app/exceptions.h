#pragma once

// The exceptions of the desktop program. Every failure it throws derives from
// DesktopException and carries an English text (UTF-8) that the windows convert for
// display; UserCanceledException alone is no failure.

#include <cstdint>
#include <exception>
#include <string>

#include "support/src/text_exception.h"

namespace deskmill {

// The one root of the desktop program's failures.
class DesktopException : public support::TextException {
 public:
  using TextException::TextException;
};

// A failure whose text is given by its thrower.
class WhatException : public DesktopException {
 public:
  using DesktopException::DesktopException;
};

class PermissionDeniedException : public WhatException {
 public:
  using WhatException::WhatException;
};

class InternalErrorException : public WhatException {
 public:
  using WhatException::WhatException;
};

class FileEncryptedException : public DesktopException {
 public:
  FileEncryptedException() : DesktopException("The file is encrypted and cannot be modified.") {}
};

class DeviceErrorException : public DesktopException {
 public:
  DeviceErrorException() : DesktopException("There was a problem reading from or writing to the device.") {}
};

// A server's answer that the document is corrupt, not there, or of a format the server
// does not read.
class UnreadableDocumentException : public DesktopException {
 public:
  using DesktopException::DesktopException;
};

// A document whose name holds a control character: no list keeps it, and no server is
// asked about it.
class ControlCharacterNameException : public DesktopException {
 public:
  ControlCharacterNameException() : DesktopException("The name holds a control character.") {}
};

// A document that carries no stamp of ours to undo.
class TiffHistoryException : public DesktopException {
 public:
  using DesktopException::DesktopException;
};

// A failure of a server connection or of the pool's bookkeeping. The code is the
// system's error number (0 when the pool itself found the fault).
class IoException : public DesktopException {
 public:
  IoException(std::uint32_t code, std::string text) : DesktopException(std::move(text)), code_(code) {}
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
      : DesktopException("Failed to create pipe " + pipe_name) {}
};

class CreateProcessFailedException : public deskmill::DesktopException {
 public:
  CreateProcessFailedException(const std::string& command_line, std::uint32_t code)
      : DesktopException("Failed to create process " + command_line), code_(code) {}
  std::uint32_t code() const { return code_; }

 private:
  std::uint32_t code_;
};

}  // namespace hxl
