#include "platform/src/file_attributes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/src/unique_fd.h"
#include "test_support/file_attributes_fixture.h"
#include "test_support/scratch.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using test_support::FileAttributes;

UniqueFd new_file(const fs::path& path) {
  return UniqueFd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
}

// The attributes of an original given `wanted` and of a new file `copy` that took them
// from it.
struct Copied {
  FileAttributes original;
  FileAttributes copy;
};

Copied copy_between(const fs::path& original, const FileAttributes& wanted, const fs::path& copy) {
  { const UniqueFd made = new_file(original); }
  if (!test_support::set_attributes(original, wanted)) {
    ADD_FAILURE() << "this file system takes no user attributes or ACLs: " << std::strerror(errno);
    return {};
  }
  const UniqueFd from(::open(original.c_str(), O_RDONLY | O_CLOEXEC));
  const UniqueFd to = new_file(copy);
  const support::IoResult<void> copied = copy_attributes(from.get(), to.get(), copy);
  EXPECT_TRUE(copied.ok()) << copied.error().message;
  return {test_support::attributes_of(original), test_support::attributes_of(copy)};
}

TEST(CopyAttributes, TheNewFileHasTheOriginalsOwnerModeAttributesAndAcl) {
  const bool root = ::geteuid() == 0;
  struct Case {
    std::string name;
    FileAttributes wanted;
  };
  const uid_t owner = root ? 1234 : ::geteuid();
  const gid_t group = root ? 5678 : ::getegid();
  const Case cases[] = {
      {"a user attribute", {owner, group, 0644, "kept", ""}},
      {"an ACL whose group reads under a mask that writes", {owner, group, 0660, "kept",
                                                             test_support::group_reads_under_write_mask(4321)}},
      {"set-group-ID and sticky bits", {owner, group, 03750, "kept", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test_support::ScratchFolder folder;
    const Copied copied = copy_between(folder.path() / "original", c.wanted, folder.path() / "copy");
    EXPECT_EQ(copied.copy.owner, copied.original.owner);
    EXPECT_EQ(copied.copy.group, copied.original.group);
    EXPECT_EQ(copied.copy.mode, copied.original.mode) << std::oct << copied.copy.mode;
    EXPECT_EQ(copied.copy.user_attribute, "kept");
    EXPECT_EQ(copied.copy.acl, copied.original.acl);
  }
}

// A folder with a default ACL gives every new file in it an ACL of its own; the copy of
// an original without one must not keep it, or the folder's named users gain access.
TEST(CopyAttributes, AnAclTheFolderGaveTheNewFileGoesWhenTheOriginalHasNone) {
  const test_support::ScratchFolder folder;
  const fs::path shared = folder.path() / "shared";
  fs::create_directory(shared);
  ASSERT_TRUE(test_support::set_attribute(shared, test_support::kDefaultAcl,
                                     test_support::acl_value({{0x01, 7}, {0x02, 7, 4321}, {0x04, 5}, {0x10, 7}, {0x20, 0}})))
      << std::strerror(errno);
  const Copied copied = copy_between(folder.path() / "original", {::geteuid(), ::getegid(), 0600, "kept", ""},
                                     shared / "copy");
  EXPECT_EQ(copied.copy.acl, "") << "the folder's named user would reach the copy";
  EXPECT_EQ(copied.copy.mode, 0600u) << std::oct << copied.copy.mode;
}

// A file system without extended attributes (ramfs has none): what cannot be kept is
// left out, and the owning group keeps only what the ACL's own entry gave it, never the
// mask's wider permissions.
TEST(CopyAttributes, WhatAnotherFileSystemRefusesNeverWidensAccess) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a ramfs needs root";
  const test_support::ScratchFolder folder;
  const fs::path bare = folder.path() / "bare";
  fs::create_directory(bare);
  if (::mount("ramfs", bare.c_str(), "ramfs", MS_NOSUID | MS_NODEV, nullptr) != 0)
    GTEST_SKIP() << "no ramfs could be mounted here: " << std::strerror(errno);
  const Copied copied = copy_between(folder.path() / "original",
                                     {1234, 5678, 0660, "kept", test_support::group_reads_under_write_mask(4321)},
                                     bare / "copy");
  ::umount2(bare.c_str(), MNT_DETACH);
  EXPECT_EQ(copied.original.mode, 0660u) << std::oct << copied.original.mode;
  EXPECT_EQ(copied.copy.owner, 1234u);
  EXPECT_EQ(copied.copy.group, 5678u);
  EXPECT_EQ(copied.copy.mode, 0640u) << "the group may read, as its own entry said: " << std::oct << copied.copy.mode;
}

}  // namespace
}  // namespace platform
