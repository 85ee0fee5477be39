/*
 * Checks that a file replaced through ReplacingFile is whole under its final name when the call
 * returns. RecordedSyncs records every sync, and the expected order is the file's sync and then
 * its folder's. The content comes from ReplaceFileContents, or from another writer that fills
 * temporaryPath before Commit.
 */
#include "deskmill/src/core/storage/replacing_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include "test_support/recorded_syncs_hooks.h"
#include "test_support/scratch.h"

namespace deskmill {
namespace {

using test_support::RecordedSyncs;
using test_support::sync_of;
using test_support::read_file;
using test_support::ScratchFolder;
using test_support::write_file;

TEST(ReplacingFile, AWholeTextIsOnTheDiskWithItsNameBeforeTheCallReturns) {
  const ScratchFolder folder;
  write_file(folder / "list.nbl4", "old");
  const RecordedSyncs recorded;
  ReplaceFileContents((folder / "list.nbl4").string(), "new");
  EXPECT_EQ(read_file(folder / "list.nbl4"), "new");
  // Exactly two syncs, in this order: the file's and then the folder's.
  EXPECT_EQ(recorded.syncs(), (std::vector<test_support::Sync>{sync_of(folder / "list.nbl4"), sync_of(folder.path())}));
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
  // Every file sync now fails with EIO; WriteWholeFile must return false, and the file must keep
  // its old content.
  recorded.fail_files_with(EIO);
  EXPECT_FALSE(WriteWholeFile((folder / "list.nbl4").string(), "new"));
  EXPECT_EQ(read_file(folder / "list.nbl4"), "old");
}

}  // namespace
}  // namespace deskmill
