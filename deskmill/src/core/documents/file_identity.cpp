/*
 * Reads the device and inode a path leads to with stat, links followed.
 */
#include "deskmill/src/core/documents/file_identity.h"

#include <sys/stat.h>

#include "deskmill/src/core/app/text.h"

namespace deskmill {

std::optional<FileIdentity> IdentityOf(const std::wstring& path) {
  const std::string utf8 = WideToUtf8(path);
  struct stat status {};
  // A NUL inside would cut the path short at c_str, so such a path gets no identity.
  if (utf8.find('\0') != std::string::npos || ::stat(utf8.c_str(), &status) != 0) return std::nullopt;
  return FileIdentity{status.st_dev, status.st_ino};
}

}  // namespace deskmill
