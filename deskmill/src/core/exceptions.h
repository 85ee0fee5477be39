#pragma once

// The exceptions of the desktop program. Every class but UserCanceledException derives
// from std::exception and carries a fixed English text (UTF-8); the windows convert it
// for display.

#include <cstdint>
#include <exception>
#include <string>

namespace deskmill {

// A failure whose text is given by its thrower.
class WhatException : public std::exception {
 public:
  explicit WhatException(std::string text) : text_(std::move(text)) {}
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
};

class PermissionDeniedException : public WhatException {
 public:
  using WhatException::WhatException;
};

class InternalErrorException : public WhatException {
 public:
  using WhatException::WhatException;
};

class FileEncryptedException : public std::exception {
 public:
  const char* what() const noexcept override { return "The file is encrypted and cannot be modified."; }
};

class DeviceErrorException : public std::exception {
 public:
  const char* what() const noexcept override {
    return "There was a problem reading from or writing to the device.";
  }
};

// A document that carries no stamp of ours to undo.
class TiffHistoryException : public std::exception {
 public:
  explicit TiffHistoryException(std::string text) : text_(std::move(text)) {}
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
};

// A failure of a server connection or of the pool's bookkeeping. The code is the
// system's error number (0 when the pool itself found the fault).
class IoException : public std::exception {
 public:
  IoException(std::uint32_t code, std::string text) : code_(code), text_(std::move(text)) {}
  // The system's text for the error number.
  static IoException fromErrno(int error_number);

  const char* what() const noexcept override { return text_.c_str(); }
  std::uint32_t code() const { return code_; }

 private:
  std::uint32_t code_;
  std::string text_;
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

class CreatePipeFailedException : public std::exception {
 public:
  explicit CreatePipeFailedException(const std::string& pipe_name)
      : text_("Failed to create pipe " + pipe_name) {}
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
};

class CreateProcessFailedException : public std::exception {
 public:
  CreateProcessFailedException(const std::string& command_line, std::uint32_t code)
      : text_("Failed to create process " + command_line), code_(code) {}
  const char* what() const noexcept override { return text_.c_str(); }
  std::uint32_t code() const { return code_; }

 private:
  std::string text_;
  std::uint32_t code_;
};

}  // namespace hxl
