#include "platform/src/temporary_sibling.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "support/tests/scratch.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using support::testing::ScratchFolder;
using support::testing::write_file;

std::vector<std::string> NamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

constexpr fs::perms kOwnerOnly = fs::perms::owner_read | fs::perms::owner_write;

TEST(TemporarySibling, IsHiddenBesideItsTargetAndReplacesItOnlyWhenRenamed) {
  const ScratchFolder folder;
  write_file(folder / "list.nbl4", "old");
  auto file = TemporarySibling::beside(folder / "list.nbl4");
  ASSERT_TRUE(file.ok());
  EXPECT_EQ(file->path().parent_path(), folder.path());
  EXPECT_TRUE(file->path().filename().string().starts_with(".list.nbl4.")) << file->path();
  EXPECT_EQ(fs::status(file->path()).permissions(), kOwnerOnly);
  ASSERT_TRUE(file->write("new").ok());
  EXPECT_EQ(support::testing::read_file(folder / "list.nbl4"), "old");
  ASSERT_TRUE(file->rename_to(folder / "list.nbl4", FinalMode::kOwnerOnly).ok());
  EXPECT_EQ(support::testing::read_file(folder / "list.nbl4"), "new");
  EXPECT_EQ(fs::status(folder / "list.nbl4").permissions(), kOwnerOnly);
  EXPECT_EQ(NamesIn(folder.path()), std::vector<std::string>{"list.nbl4"});
}

TEST(TemporarySibling, AsANewFileTakesTheModeTheProcessCreatesFilesWith) {
  const ScratchFolder folder;
  const mode_t mask = ::umask(027);
  {
    auto file = TemporarySibling::beside(folder / "labels.pdf");
    ASSERT_TRUE(file.ok());
    ASSERT_TRUE(file->write("%PDF-").ok());
    ASSERT_TRUE(file->rename_to(folder / "labels.pdf", FinalMode::kAsNewFile).ok());
  }
  ::umask(mask);
  EXPECT_EQ(fs::status(folder / "labels.pdf").permissions(), kOwnerOnly | fs::perms::group_read);
}

TEST(TemporarySibling, LeavesNothingWhenAbandonedOrWhenTheFolderIsMissing) {
  const ScratchFolder folder;
  {
    auto file = TemporarySibling::beside(folder / "log.csv");
    ASSERT_TRUE(file.ok());
    ASSERT_TRUE(file->write("half").ok());
  }
  EXPECT_TRUE(NamesIn(folder.path()).empty());
  const auto missing = TemporarySibling::beside(folder / "absent" / "log.csv");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().os_errno, ENOENT);
  EXPECT_FALSE(TemporarySibling::beside(fs::path(std::string("a\0b", 3))).ok());
}

}  // namespace
}  // namespace platform
