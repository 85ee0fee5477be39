#pragma once

// The calls that RecordedSyncs records, defined in the test program itself so that they
// come before the C library's. Include this in one source of a test program only. Each
// records its step and then makes the system call, unless the step is to fail. Only
// paths relative to the working folder or absolute ones are recorded rightly; the code
// under test uses no others.

#include "test_support/recorded_syncs.h"

extern "C" int fsync(int fd) {
  using namespace test_support;
  struct stat status {};
  if (::fstat(fd, &status) == 0 &&
      !RecordedSyncs::record(StepKind::kSync, {{status.st_ino, S_ISDIR(status.st_mode)}},
                             S_ISREG(status.st_mode)))
    return -1;
  return RecordedSyncs::made(::syscall(SYS_fsync, fd));
}

extern "C" int renameat2(int from_folder, const char* from, int to_folder, const char* to, unsigned int flags) {
  using namespace test_support;
  if (!RecordedSyncs::record(StepKind::kRename, {folder_holding(from), folder_holding(to)})) return -1;
  return RecordedSyncs::made(::syscall(SYS_renameat2, from_folder, from, to_folder, to, flags));
}

extern "C" int rename(const char* from, const char* to) { return renameat2(AT_FDCWD, from, AT_FDCWD, to, 0); }

extern "C" int linkat(int from_folder, const char* from, int to_folder, const char* to, int flags) {
  using namespace test_support;
  if (!RecordedSyncs::record(StepKind::kLink, {folder_holding(to)})) return -1;
  return RecordedSyncs::made(::syscall(SYS_linkat, from_folder, from, to_folder, to, flags));
}

extern "C" int unlink(const char* path) {
  using namespace test_support;
  if (!RecordedSyncs::record(StepKind::kRemove, {folder_holding(path)})) return -1;
  return RecordedSyncs::made(::syscall(SYS_unlinkat, AT_FDCWD, path, 0));
}

extern "C" int ftruncate(int fd, off_t length) {
  using namespace test_support;
  struct stat status {};
  if (::fstat(fd, &status) == 0 && !RecordedSyncs::record(StepKind::kCut, {{status.st_ino, false}})) return -1;
  return RecordedSyncs::made(::syscall(SYS_ftruncate, fd, length));
}
