#pragma once

#include <stdlib.h>

#include <filesystem>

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

}  // namespace deskmill::bench
