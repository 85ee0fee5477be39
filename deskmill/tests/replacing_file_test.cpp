#include "deskmill/src/core/storage/replacing_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include "platform/tests/recorded_syncs_hooks.h"
#include "support/tests/scratch.h"

namespace deskmill {
namespace {

using platform::testing::RecordedSyncs;
using platform::testing::sync_of;
using support::testing::read_file;
using support::testing::ScratchFolder;
using support::testing::write_file;

TEST(ReplacingFile, AWholeTextIsOnTheDiskWithItsNameBeforeTheCallReturns) {
  const ScratchFolder folder;
  write_file(folder / "list.nbl4", "old");
  const RecordedSyncs recorded;
  ReplaceFileContents((folder / "list.nbl4").string(), "new");
  EXPECT_EQ(read_file(folder / "list.nbl4"), "new");
  EXPECT_EQ(recorded.syncs(), (std::vector<platform::testing::Sync>{sync_of(folder / "list.nbl4"), sync_of(folder.path())}));
}

TEST(ReplacingFile, WhatAnotherWriterFilledIsSyncedWhenCommitted) {
  const ScratchFolder folder;
  const RecordedSyncs recorded;
  ReplacingFile file((folder / "labels.pdf").string());
  std::ofstream(file.temporaryPath(), std::ios::binary) << "%PDF-1.4";
  file.Commit();
  EXPECT_EQ(read_file(folder / "labels.pdf"), "%PDF-1.4");
  EXPECT_TRUE(recorded.synced_in_order({sync_of(folder / "labels.pdf"), sync_of(folder.path())}));
}

TEST(ReplacingFile, AFileTheDiskCannotSyncLeavesTheOldOneAndSaysWhy) {
  const ScratchFolder folder;
  write_file(folder / "list.nbl4", "old");
  RecordedSyncs recorded;
  recorded.fail_files_with(EIO);
  EXPECT_FALSE(WriteWholeFile((folder / "list.nbl4").string(), "new"));
  EXPECT_EQ(read_file(folder / "list.nbl4"), "old");
}

}  // namespace
}  // namespace deskmill
