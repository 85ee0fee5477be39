#include "deskmill/src/core/app/exceptions.h"

#include <cstring>

#include "support/src/io_error.h"

namespace deskmill {

IoException IoException::fromErrno(int error_number) {
  return IoException(static_cast<std::uint32_t>(error_number),
                     SystemErrorText(static_cast<std::uint32_t>(error_number)));
}

std::string SystemErrorText(std::uint32_t code) {
  // strerrordesc_np knows no number that the system has no text for, where strerror
  // would make up "Unknown error N".
  if (code == 0 || code > static_cast<std::uint32_t>(INT32_MAX) ||
      ::strerrordesc_np(static_cast<int>(code)) == nullptr)
    return {};
  return support::IoError::from_errno(static_cast<int>(code)).message;
}

}  // namespace deskmill
