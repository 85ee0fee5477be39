/*
 * Tests TemporarySibling and the helpers built on it. A write goes to an owner-only temporary
 * beside the target that the folder listing does not show, and only put_in_place or replace_file
 * moves it onto the target's name. The tests check the final permissions under each FinalMode and
 * refusal under Existing::kKept. They also check that nothing is left when a sibling is abandoned,
 * the order of the fsyncs that RecordedSyncs records, and which leftover siblings
 * remove_abandoned_siblings deletes.
 */
#include "platform/src/temporary_sibling.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <vector>

#include "platform/src/unique_fd.h"
#include "test_support/recorded_syncs_hooks.h"
#include "test_support/scratch.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::ScratchFolder;
using test_support::write_file;
using test_support::RecordedSyncs;
using test_support::sync_of;

// Sorted so that comparisons with the expected lists do not depend on directory order; names
// starting with a dot are listed as well, since directory_iterator skips only . and .. entries.
std::vector<std::string> NamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Mode 0600, expected of the temporary and of a target replaced under FinalMode::kAsItIs, which
// keeps the temporary's own mode.
constexpr fs::perms kOwnerOnly = fs::perms::owner_read | fs::perms::owner_write;

TEST(TemporarySibling, ShowsUnderNoNameBesideItsTargetAndReplacesItOnlyWhenPutInPlace) {
  const ScratchFolder folder;
  write_file(folder / "list.nbl4", "old");
  auto file = TemporarySibling::beside(folder / "list.nbl4");
  ASSERT_TRUE(file.ok());
  // While the sibling is open, the folder still lists only the original name.
  EXPECT_EQ(NamesIn(folder.path()), std::vector<std::string>{"list.nbl4"});
  EXPECT_EQ(fs::status(file->path()).permissions(), kOwnerOnly);
  ASSERT_TRUE(file->write("new").ok());
  EXPECT_EQ(read_file(folder / "list.nbl4"), "old");
  EXPECT_EQ(read_file(file->path()), "new");
  ASSERT_TRUE(file->put_in_place(folder / "list.nbl4", FinalMode::kAsItIs).ok());
  EXPECT_EQ(read_file(folder / "list.nbl4"), "new");
  // The target now has the temporary's 0600 mode.
  EXPECT_EQ(fs::status(folder / "list.nbl4").permissions(), kOwnerOnly);
  EXPECT_EQ(NamesIn(folder.path()), std::vector<std::string>{"list.nbl4"});
}

TEST(TemporarySibling, AsANewFileTakesTheModeTheProcessCreatesFilesWith) {
  const ScratchFolder folder;
  // umask 027 removes group write and every other-user bit, leaving owner read-write and group
  // read as expected below; the old mask is restored before any ASSERT can return early and leak
  // it into later tests.
  const mode_t mask = ::umask(027);
  const auto replaced = replace_file(folder / "labels.pdf", "%PDF-", FinalMode::kAsNewFile);
  ::umask(mask);
  ASSERT_TRUE(replaced.ok());
  EXPECT_EQ(fs::status(folder / "labels.pdf").permissions(), kOwnerOnly | fs::perms::group_read);
}

TEST(TemporarySibling, KeepsAnExistingFileWhenAskedTo) {
  const ScratchFolder folder;
  write_file(folder / "a.pdf", "someone else's");
  auto file = TemporarySibling::beside(folder / "a.pdf");
  ASSERT_TRUE(file.ok());
  ASSERT_TRUE(file->write("ours").ok());
  // Existing::kKept makes the move fail with EEXIST instead of overwriting, and the temporary must
  // not stay behind.
  const auto put = file->put_in_place(folder / "a.pdf", FinalMode::kAsItIs, Existing::kKept);
  ASSERT_FALSE(put.ok());
  EXPECT_EQ(put.error().os_errno, EEXIST);
  EXPECT_EQ(read_file(folder / "a.pdf"), "someone else's");
  EXPECT_EQ(NamesIn(folder.path()), std::vector<std::string>{"a.pdf"});
}

TEST(TemporarySibling, LeavesNothingWhenAbandonedOrWhenTheFolderIsMissing) {
  const ScratchFolder folder;
  {
    // The sibling is destroyed at the end of this scope without put_in_place, which must remove
    // it.
    auto file = TemporarySibling::beside(folder / "log.csv");
    ASSERT_TRUE(file.ok());
    ASSERT_TRUE(file->write("half").ok());
  }
  EXPECT_TRUE(NamesIn(folder.path()).empty());
  const auto missing = TemporarySibling::beside(folder / "absent" / "log.csv");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().os_errno, ENOENT);
  // The embedded NUL cannot pass as a C string, so beside must fail instead of using only the part
  // before it.
  EXPECT_FALSE(TemporarySibling::beside(fs::path(std::string("a\0b", 3))).ok());
}

TEST(TemporarySibling, SyncsTheFileBeforeItTakesItsNameAndTheFolderAfter) {
  const ScratchFolder folder;
  write_file(folder / "settings", "old");
  // Recording starts after write_file, so only the syncs made by replace_file are compared.
  const RecordedSyncs recorded;
  ASSERT_TRUE(replace_file(folder / "settings", "new", FinalMode::kAsItIs).ok());
  // Exactly two syncs in this order: the new file's inode, which the target name has after the
  // move, and then the folder.
  EXPECT_EQ(recorded.syncs(), (std::vector<test_support::Sync>{sync_of(folder / "settings"), sync_of(folder.path())}));
}

TEST(TemporarySibling, AFileTheDiskCannotSyncNeverTakesTheName) {
  const ScratchFolder folder;
  write_file(folder / "settings", "old");
  RecordedSyncs recorded;
  // Regular-file fsyncs now fail with EIO without syncing, while folder syncs still go through.
  recorded.fail_files_with(EIO);
  const auto replaced = replace_file(folder / "settings", "new", FinalMode::kAsItIs);
  ASSERT_FALSE(replaced.ok());
  EXPECT_EQ(replaced.error().os_errno, EIO);
  // The failed sync leaves the old content and no temporary behind.
  EXPECT_EQ(read_file(folder / "settings"), "old");
  EXPECT_EQ(NamesIn(folder.path()), std::vector<std::string>{"settings"});
}

TEST(TemporarySibling, OnlyAbandonedSiblingsOfTheTargetAreRemoved) {
  const ScratchFolder folder;
  write_file(folder / "scan.tif", "image");
  // Only .scan.tif.k3x9q0.part should go: the locked live00 file, the uppercase suffix, the name
  // without .part and the sibling of another target must all survive.
  for (const char* name : {".scan.tif.k3x9q0.part", ".scan.tif.live00.part", ".scan.tif.ABCDEF.part",
                           ".scan.tif.k3x9q0", ".other.tif.k3x9q0.part"})
    write_file(folder / name, "left behind");
  // The lock a writer holds for the life of its file.
  const UniqueFd live(::open((folder / ".scan.tif.live00.part").c_str(), O_RDONLY | O_CLOEXEC));
  // An exclusive flock marks the file as still held by a writer, so cleanup must skip it.
  ASSERT_EQ(::flock(live.get(), LOCK_EX), 0);

  remove_abandoned_siblings(folder / "scan.tif");
  EXPECT_EQ(NamesIn(folder.path()),
            (std::vector<std::string>{".other.tif.k3x9q0.part", ".scan.tif.ABCDEF.part", ".scan.tif.k3x9q0",
                                      ".scan.tif.live00.part", "scan.tif"}));
}

TEST(TemporarySibling, ALongNameIsCutToLeaveRoomForTheHiddenOne) {
  const ScratchFolder folder;
  // 84 euro signs of three bytes each: the hidden name has room for 80 of them only.
  std::string name;
  // Each euro sign is three UTF-8 bytes, so 84 of them make a 252-byte name.
  for (int i = 0; i < 84; ++i) name += "\u20ac";
  const fs::path target = folder / name;
  write_file(target, "old");
  ASSERT_TRUE(replace_file(target, "new", FinalMode::kAsItIs).ok());
  EXPECT_EQ(read_file(target), "new");
  // The hidden name keeps the first 240 bytes, that is 80 whole signs: 1 + 240 + 12 bytes for the
  // dot and .k3x9q0.part gives 253, within the usual 255-byte name limit.
  const fs::path stale = folder / ("." + name.substr(0, 240) + ".k3x9q0.part");
  write_file(stale, "left behind");
  remove_abandoned_siblings(target);
  EXPECT_FALSE(fs::exists(stale));
}

}  // namespace
}  // namespace platform
