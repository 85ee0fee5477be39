#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "deskmill/src/core/pool/server_pool.h"
#include "deskmill/tests/idle_server.h"

namespace deskmill::bench {

// The servers run as the desktop program starts them (`program`, at the default log
// level), with their sockets and log below `scratch`.
inline void UseScratchServers(const std::filesystem::path& scratch, const char* program) {
  std::filesystem::create_directories(scratch / "runtime");
  std::filesystem::permissions(scratch / "runtime", std::filesystem::perms::owner_all);
  ::setenv("XDG_RUNTIME_DIR", (scratch / "runtime").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
  ::setenv("PAGEMILL_EXE", program, 1);
  ::unsetenv("PAGEMILL_LOG");
}

// Every one of the pool's `servers` servers connected and idle, as before a run.
inline void AwaitIdleServers(ServerPool& pool, std::size_t servers) {
  std::vector<LeaseId> ready;
  for (std::size_t i = 0; i < servers; ++i) ready.push_back(testing::AcquireWaiting(pool, nullptr));
  for (const LeaseId lease : ready) pool.release(lease);
}

// A document to stamp has long been on the disk: without the sync, each server's save,
// which syncs what it wrote, would also wait for its whole fresh copy to be written, and
// five such syncs at once queue on the file system's journal.
inline void SyncToDisk(const std::filesystem::path& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0 || ::fsync(descriptor) != 0) std::abort();
  ::close(descriptor);
}

}  // namespace deskmill::bench
