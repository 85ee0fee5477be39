/*
 * Maps errno values onto the few IoKind values that callers branch on. IoError values are built
 * either from an errno, carrying the system's text and the number, or from a kind and a text of
 * their own, with os_errno left at 0.
 */
#include "support/src/io_error.h"

#include <cerrno>
#include <cstring>

namespace support {

IoKind io_kind_for_errno(int error_number) {
  switch (error_number) {
    case ENOENT:
      return IoKind::NotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return IoKind::PermissionDenied;
    case EINVAL:
      return IoKind::InvalidInput;
    default:
      return IoKind::Other;
  }
}

IoError IoError::from_errno(int error_number) {
  char buffer[256];
  // Assigning the result to a pointer means this is the GNU strerror_r, which may return a static
  // string instead of filling buffer, so its return value is what gets used.
  const char* text = strerror_r(error_number, buffer, sizeof buffer);
  // The kind comes from io_kind_for_errno, so an errno outside its switch gets Other while still
  // keeping its number and system text.
  return IoError{io_kind_for_errno(error_number), error_number,
                 std::string(text) + " (os error " + std::to_string(error_number) + ")"};
}

namespace {

// The texts of errors made from a kind alone.
const char* kind_text(IoKind kind) {
  switch (kind) {
    case IoKind::NotFound:
      return "entity not found";
    case IoKind::PermissionDenied:
      return "permission denied";
    case IoKind::InvalidInput:
      return "invalid input parameter";
    case IoKind::InvalidData:
      return "invalid data";
    case IoKind::UnexpectedEof:
      return "unexpected end of file";
    case IoKind::Other:
      return "other error";
  }
  // Reached only for a value outside the enumerators, since the switch returns for each one.
  return "other error";
}

}  // namespace

IoError IoError::with_kind(IoKind kind, std::string message) {
  return IoError{kind, 0, std::move(message)};
}

IoError IoError::of_kind(IoKind kind) { return IoError{kind, 0, kind_text(kind)}; }

IoError IoError::unexpected_eof(std::string message) {
  return IoError{IoKind::UnexpectedEof, 0, std::move(message)};
}

}  // namespace support
