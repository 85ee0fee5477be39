/*
 * Tests LockHandle and open_locked for both lock ranges, the whole file and its far byte. Each
 * test checks, from a second open of the same file, whether a lock could be taken at once. One
 * test shows that a handle keeps its lock after the descriptor it was made from closes, until it
 * unlocks. The other shows what open_locked does when another file takes the name while it waits:
 * it opens the name a second time and locks the file that now holds the name.
 */
#include "platform/src/file_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <future>
#include <thread>

#include "platform/src/same_file.h"
#include "test_support/scratch.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using test_support::ScratchFolder;
using test_support::write_file;

UniqueFd open_read_write(const fs::path& path) { return UniqueFd(::open(path.c_str(), O_RDWR | O_CLOEXEC)); }

// Whether another open of the file could take a lock of `kind` now, without waiting.
bool lockable(const fs::path& path, LockRange range, LockKind kind) {
  const UniqueFd other = open_read_write(path);
  // A whole-file lock is probed by trying one through lock_file without waiting. The far-byte
  // range is probed with F_OFD_GETLK, which sets l_type to F_UNLCK when no lock would block.
  if (range == LockRange::kWholeFile)
    return lock_file(other, (kind == LockKind::kShared ? LOCK_SH : LOCK_EX) | LOCK_NB).ok();
  // Any byte of the file, the far one included.
  struct flock probe {};
  probe.l_type = kind == LockKind::kShared ? F_RDLCK : F_WRLCK;
  probe.l_whence = SEEK_SET;
  return ::fcntl(other.get(), F_OFD_GETLK, &probe) == 0 && probe.l_type == F_UNLCK;
}

class FileLock : public ::testing::TestWithParam<LockRange> {};

TEST_P(FileLock, AHandleHoldsTheLockAfterTheDescriptorItWasMadeFromClosesUntilItUnlocks) {
  const ScratchFolder folder;
  const fs::path file = folder / "document";
  write_file(file, "content");
  UniqueFd document = open_read_write(file);
  auto handle = LockHandle::of(document.get(), GetParam());
  ASSERT_TRUE(handle.ok());
  ASSERT_TRUE(handle->lock(LockKind::kShared).ok());
  EXPECT_TRUE(lockable(file, GetParam(), LockKind::kShared));
  ASSERT_TRUE(handle->lock(LockKind::kExclusive).ok());
  // Closing the descriptor the handle came from must not drop the exclusive lock, so a shared lock
  // is still refused.
  document.reset();
  EXPECT_FALSE(lockable(file, GetParam(), LockKind::kShared));
  handle->unlock();
  EXPECT_TRUE(lockable(file, GetParam(), LockKind::kExclusive));
}

TEST_P(FileLock, OpenLockedLocksTheFileThatTookTheNameWhileItWaited) {
  const ScratchFolder folder;
  const fs::path file = folder / "document";
  write_file(file, "first");
  const UniqueFd first = open_read_write(file);
  auto holder = LockHandle::of(first.get(), GetParam());
  ASSERT_TRUE(holder.ok() && holder->lock(LockKind::kExclusive).ok());

  std::promise<void> first_open;
  int opens = 0;
  UniqueFd opened;
  auto locking = std::async(std::launch::async, [&] {
    return open_locked(file, GetParam(), LockKind::kExclusive, [&]() -> support::IoResult<int> {
      opened = open_read_write(file);
      if (++opens == 1) first_open.set_value();
      return opened.get();
    });
  });
  // The rename waits until the first open has happened, so that open got the old file and only a
  // second open can reach the new one.
  first_open.get_future().wait();
  write_file(folder / "second", "second");
  fs::rename(folder / "second", file);
  holder->unlock();

  const support::IoResult<LockHandle> locked = locking.get();
  ASSERT_TRUE(locked.ok()) << locked.error().message;
  // One open for the old file and one for the file that took its name.
  EXPECT_EQ(opens, 2);
  EXPECT_TRUE(still_named_by(locked->fd(), file));
}

INSTANTIATE_TEST_SUITE_P(Ranges, FileLock, ::testing::Values(LockRange::kWholeFile, LockRange::kFarByte),
                         [](const ::testing::TestParamInfo<LockRange>& range) {
                           return std::string(range.param == LockRange::kWholeFile ? "WholeFile" : "FarByte");
                         });

}  // namespace
}  // namespace platform
