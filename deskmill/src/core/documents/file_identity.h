#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace deskmill {

// What makes two paths one file: a symbolic link, "docs/../docs/A.pdf" and a hard link
// all lead to the same device and inode.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;

  bool operator==(const FileIdentity&) const = default;
};

// The file the path leads to, links followed; nothing when there is none.
std::optional<FileIdentity> IdentityOf(const std::wstring& path);

struct FileIdentityHash {
  std::size_t operator()(const FileIdentity& identity) const noexcept {
    return static_cast<std::size_t>(identity.inode) * 31u + static_cast<std::size_t>(identity.device);
  }
};

}  // namespace deskmill
