#pragma once

#include <endian.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The attributes a user sets on a file, set and read with the system calls themselves
// (an ACL in the kernel's own format), so that no tool of the attr and acl packages is
// needed.
namespace test_support {

inline constexpr const char* kUserAttribute = "user.numbrell.case";
inline constexpr const char* kAccessAcl = "system.posix_acl_access";
inline constexpr const char* kDefaultAcl = "system.posix_acl_default";

struct AclEntry {
  std::uint16_t tag;  // 0x01 owner, 0x02 a user, 0x04 owning group, 0x08 a group, 0x10 mask, 0x20 other
  std::uint16_t permissions;
  std::uint32_t id = 0xFFFFFFFF;
};

// The value of an ACL attribute; the entries in the kernel's order (by tag, then id).
inline std::string acl_value(const std::vector<AclEntry>& entries) {
  std::string bytes;
  const auto put = [&bytes](const auto value) { bytes.append(reinterpret_cast<const char*>(&value), sizeof value); };
  put(htole32(2));
  for (const AclEntry& entry : entries) {
    put(htole16(entry.tag));
    put(htole16(entry.permissions));
    put(htole32(entry.id));
  }
  return bytes;
}

// The ACL whose owning group may read, under a mask that lets a named user write: the
// mode's group bits show the mask (rw), not the group's own entry (r).
inline std::string group_reads_under_write_mask(std::uint32_t user) {
  return acl_value({{0x01, 6}, {0x02, 6, user}, {0x04, 4}, {0x10, 6}, {0x20, 0}});
}

// An extended attribute's value; empty when the file has none of that name.
inline std::string attribute(const std::filesystem::path& file, const char* name) {
  std::string value(4096, '\0');
  const ssize_t size = ::getxattr(file.c_str(), name, value.data(), value.size());
  value.resize(size < 0 ? 0 : static_cast<std::size_t>(size));
  return value;
}

inline bool set_attribute(const std::filesystem::path& file, const char* name, const std::string& value) {
  return ::setxattr(file.c_str(), name, value.data(), value.size(), 0) == 0;
}

struct FileAttributes {
  uid_t owner = 0;
  gid_t group = 0;
  mode_t mode = 0;
  std::string user_attribute;
  std::string acl;
  friend bool operator==(const FileAttributes&, const FileAttributes&) = default;
};

inline FileAttributes attributes_of(const std::filesystem::path& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) return {};
  return {status.st_uid, status.st_gid, status.st_mode & 07777, attribute(file, kUserAttribute),
          attribute(file, kAccessAcl)};
}

// Gives the file every attribute of `wanted`; false when the file system refuses one.
inline bool set_attributes(const std::filesystem::path& file, const FileAttributes& wanted) {
  return ::chown(file.c_str(), wanted.owner, wanted.group) == 0 && ::chmod(file.c_str(), wanted.mode) == 0 &&
         set_attribute(file, kUserAttribute, wanted.user_attribute) &&
         (wanted.acl.empty() || set_attribute(file, kAccessAcl, wanted.acl));
}

}  // namespace test_support
