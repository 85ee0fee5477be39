#include "platform/src/file_attributes.h"

#include <endian.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/src/unique_fd.h"
#include "support/src/log.h"

namespace platform {
namespace {

using support::IoError;
using support::IoResult;

constexpr std::string_view kFileAttributesTarget = "platform::file_attributes";
// The access ACL, as the kernel hands it out and takes it back without libacl.
constexpr const char* kAccessAcl = "system.posix_acl_access";

bool unsupported(int error) { return error == ENOTSUP || error == EOPNOTSUPP; }

// Reads a list or a value whose size may grow between asking for it and reading it.
template <class Read>
IoResult<std::optional<std::string>> read_sized(const Read& read) {
  for (;;) {
    const ssize_t size = read(nullptr, 0);
    if (size < 0) {
      if (errno == ENODATA || unsupported(errno)) return std::optional<std::string>();
      return IoError::from_errno(errno);
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    const ssize_t got = read(bytes.data(), bytes.size());
    if (got >= 0) {
      bytes.resize(static_cast<std::size_t>(got));
      return std::optional<std::string>(std::move(bytes));
    }
    if (errno != ERANGE) return IoError::from_errno(errno);
  }
}

IoResult<std::vector<std::string>> attribute_names(int fd) {
  const std::optional<std::string> list =
      TRY(read_sized([fd](char* buffer, std::size_t size) { return ::flistxattr(fd, buffer, size); }));
  std::vector<std::string> names;
  if (!list) return names;
  for (std::size_t start = 0; start < list->size();) {
    const std::size_t end = list->find('\0', start);
    const std::size_t stop = end == std::string::npos ? list->size() : end;
    if (stop > start) names.emplace_back(list->substr(start, stop - start));
    start = stop + 1;
  }
  return names;
}

IoResult<std::optional<std::string>> attribute_value(int fd, const std::string& name) {
  return read_sized([fd, &name](char* buffer, std::size_t size) { return ::fgetxattr(fd, name.c_str(), buffer, size); });
}

// The permissions an access ACL grants the owning group: its own entry under the mask.
// None for a value that is no ACL of the kernel's format.
std::optional<mode_t> acl_group_permissions(std::string_view acl) {
  constexpr std::uint32_t kVersion = 2;
  constexpr std::uint16_t kGroupObject = 0x04;
  constexpr std::uint16_t kMask = 0x10;
  constexpr std::size_t kHeader = 4;
  constexpr std::size_t kEntry = 8;
  std::uint32_t version = 0;
  if (acl.size() < kHeader || (acl.size() - kHeader) % kEntry != 0) return std::nullopt;
  std::memcpy(&version, acl.data(), sizeof version);
  if (le32toh(version) != kVersion) return std::nullopt;
  std::optional<mode_t> group;
  mode_t mask = 07;
  for (std::size_t at = kHeader; at < acl.size(); at += kEntry) {
    std::uint16_t tag = 0;
    std::uint16_t permissions = 0;
    std::memcpy(&tag, acl.data() + at, sizeof tag);
    std::memcpy(&permissions, acl.data() + at + sizeof tag, sizeof permissions);
    if (le16toh(tag) == kGroupObject) group = le16toh(permissions) & 07;
    if (le16toh(tag) == kMask) mask = le16toh(permissions) & 07;
  }
  if (!group) return std::nullopt;
  return *group & mask;
}

std::string reason(int error) { return IoError::from_errno(error).message; }

// Gives the new file the original's owner and group; what it cannot give is noted in
// `lost`. Returns the mode the file may have: without the original's group, the
// group's bits would grant them to another group.
mode_t take_owner(const struct stat& original, const struct stat& copy, int to, std::vector<std::string>& lost) {
  mode_t mode = original.st_mode & 07777;
  if (original.st_uid == copy.st_uid && original.st_gid == copy.st_gid) return mode;
  if (::fchown(to, original.st_uid, original.st_gid) == 0) return mode;
  lost.push_back("owner " + std::to_string(original.st_uid) + " (" + reason(errno) + ")");
  if (original.st_gid == copy.st_gid) return mode;
  if (::fchown(to, static_cast<uid_t>(-1), original.st_gid) == 0) return mode;
  lost.push_back("group " + std::to_string(original.st_gid) + " (" + reason(errno) + "), and with it the group's access");
  return mode & ~static_cast<mode_t>(S_IRWXG | S_ISGID);
}

}  // namespace

IoResult<void> copy_attributes(int from, int to, const std::filesystem::path& shown_as) {
  struct stat original {};
  struct stat copy {};
  if (::fstat(from, &original) != 0 || ::fstat(to, &copy) != 0) return IoError::from_errno(errno);
  const std::vector<std::string> names = TRY(attribute_names(from));
  std::vector<std::string> lost;

  bool has_acl = false;
  for (const std::string& name : names) has_acl = has_acl || name == kAccessAcl;
  // What the folder's default ACL gave the new file is not the original's to grant.
  if (!has_acl && ::fremovexattr(to, kAccessAcl) != 0 && errno != ENODATA && !unsupported(errno))
    return IoError::from_errno(errno);

  // The owner first: a change of owner clears the set-ID bits, which the mode gives back.
  const mode_t mode = take_owner(original, copy, to, lost);
  if (::fchmod(to, mode) != 0) return IoError::from_errno(errno);

  // The ACL comes after the mode, which it agrees with: setting it keeps the mask, not
  // the group's own entry, in the mode's group bits.
  for (const std::string& name : names) {
    const std::optional<std::string> value = TRY(attribute_value(from, name));
    if (!value) continue;  // removed meanwhile
    if (::fsetxattr(to, name.c_str(), value->data(), value->size(), 0) == 0) continue;
    lost.push_back(name + " (" + reason(errno) + ")");
    if (name != kAccessAcl) continue;
    const mode_t group = acl_group_permissions(*value).value_or(0);
    if (::fchmod(to, (mode & ~static_cast<mode_t>(S_IRWXG)) | (group << 3)) != 0) return IoError::from_errno(errno);
  }
  if (!lost.empty()) {
    std::string list;
    for (const std::string& item : lost) list += (list.empty() ? "" : ", ") + item;
    support::log_warn(kFileAttributesTarget, "{} is in place without its former {}", shown_as.string(), list);
  }
  return {};
}

IoResult<void> copy_attributes(const std::filesystem::path& from, int to) {
  // Not blocking, as a name may have been given to a pipe meanwhile.
  const UniqueFd original(::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (original.get() < 0) return IoError::from_errno(errno);
  return copy_attributes(original.get(), to, from);
}

}  // namespace platform
