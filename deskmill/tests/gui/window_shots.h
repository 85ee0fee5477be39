#pragma once

// Helpers of the tests that build windows in their own process under under_xvfb.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace deskmill::gui {

// Lets the toolkit draw and deliver what is queued.
inline void Settle() {
  for (int i = 0; i < 20; ++i) {
    wxYield();
    wxMilliSleep(10);
  }
}

// Lets the toolkit deliver what comes until `holds` does, or a bound that only proves
// that nothing hangs has passed; answers `holds`. Input sent through the X server and
// the layout after a resize arrive when a loaded machine gets to them, not in a set time.
template <class Predicate>
bool SettleUntil(Predicate holds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!holds()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    wxYield();
    wxMilliSleep(10);
  }
  return true;
}

// Gives the process private folders under `home` for the servers' sockets and logs: other
// tests run at the same time.
inline void UsePrivateFolders(const std::filesystem::path& home) {
  std::filesystem::create_directories(home / "runtime");
  std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
  ::setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
}

// The whole screen as $GUI_SHOTS/NAME.png (the current folder without GUI_SHOTS).
inline void Screenshot(const std::string& name) {
  Settle();
  const char* folder = std::getenv("GUI_SHOTS");
  const std::filesystem::path shots = folder != nullptr ? std::filesystem::path(folder) : std::filesystem::current_path();
  std::filesystem::create_directories(shots);
  const std::string command = "import -window root '" + (shots / (name + ".png")).string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::printf("screenshot: %s\n", (shots / (name + ".png")).c_str());
}

}  // namespace deskmill::gui
