#pragma once

#include <string>

namespace support {

// The kinds that callers branch on; everything else is Other.
enum class IoKind { NotFound, PermissionDenied, InvalidInput, InvalidData, UnexpectedEof, Other };

// A file-system style error: its kind, the errno it came from (0 when it was made
// by our own code) and the text shown to people.
struct IoError {
  IoKind kind = IoKind::Other;
  int os_errno = 0;
  std::string message;

  // "No such file or directory (os error 2)"
  static IoError from_errno(int error_number);
  static IoError with_kind(IoKind kind, std::string message);
  // An error of a kind alone; its text names the kind, so that no error reaches a user blank.
  static IoError of_kind(IoKind kind);
  static IoError unexpected_eof(std::string message = "failed to fill whole buffer");

  const std::string& text() const { return message; }
};

IoKind io_kind_for_errno(int error_number);

inline std::string describe_error(const IoError& error) { return error.message; }

}  // namespace support
