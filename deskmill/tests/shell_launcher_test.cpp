/*
 * Checks the text shown when a target cannot be opened, and the launcher that hands targets to the
 * xdg-open found on PATH. The fixture writes a shell script named xdg-open into a scratch bin
 * folder; the script appends each argument to a record file and exits nonzero only for the target
 * "unopenable". Each test builds the launcher with an environment whose PATH either reaches that
 * folder or cannot. Failures come back through a sink that stores them under a mutex and wakes
 * Reported. The first test waits for a failure that arrives after Open returns; the second expects
 * a missing opener to be reported before Open returns.
 */
#include "deskmill/src/core/app/shell_launcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "test_support/scratch.h"

namespace deskmill {
namespace {

using test_support::ScratchFolder;
using test_support::read_file;

TEST(CannotOpenMessage, TellsWhatAndWhere) {
  // Only the file's last path part goes in quotes and the full path follows after a blank line;
  // kNoLauncher names the missing xdg-utils package, while kLauncherFailed says no program opens
  // the file.
  EXPECT_EQ(CannotOpenMessage({"/opt/numbrell/help/run.html", OpenFailureKind::kNoLauncher}),
            "Could not open \"run.html\": no program to open it was found (xdg-open, of the package xdg-utils, is "
            "not installed).\n\nIt is at /opt/numbrell/help/run.html");
  EXPECT_EQ(CannotOpenMessage({"/tmp/NumbrellLabels_1.pdf", OpenFailureKind::kLauncherFailed}),
            "Could not open \"NumbrellLabels_1.pdf\": no program on this computer opens it.\n\nIt is at "
            "/tmp/NumbrellLabels_1.pdf");
  // An address is no file: it is told whole, with no place.
  EXPECT_EQ(CannotOpenMessage({"https://tarnwick.example/numbrell", OpenFailureKind::kLauncherFailed}),
            "Could not open \"https://tarnwick.example/numbrell\": no program on this computer opens it.");
}

// The launcher runs the xdg-open that the PATH names, here a stand-in that records its
// argument and fails for the target "unopenable".
class XdgOpenLauncherTest : public ::testing::Test {
 protected:
  XdgOpenLauncherTest() {
    std::filesystem::create_directories(scratch_ / "bin");
    // printf writes "$1" as one quoted argument, so spaces, brackets and "$" in a target are
    // recorded literally; the final test command sets the exit status, which is nonzero only for
    // "unopenable".
    std::ofstream(scratch_ / "bin" / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << record_.string()
                                                 << "'\n[ \"$1\" != unopenable ]\n";
    // owner_all sets the execute bit, without which the script could not be run from PATH.
    std::filesystem::permissions(scratch_ / "bin" / "xdg-open", std::filesystem::perms::owner_all);
  }

  platform::Environment EnvironmentWithPath(const std::string& path) {
    // Starting from the real environment keeps every variable except PATH as the test process has
    // it.
    platform::Environment environment = platform::Environment::of_current_process();
    environment.set("PATH", path);
    return environment;
  }

  XdgOpenLauncher::FailureSink Sink() {
    // The sink can be called after Open has returned, so it appends under mutex_ and notifies
    // reported_ for Reported to wake.
    return [this](const OpenFailure& failure) {
      const std::lock_guard lock(mutex_);
      failures_.push_back(failure);
      reported_.notify_all();
    };
  }

  // Waits for the first report; the bound only keeps a hang from stalling the suite.
  std::vector<OpenFailure> Reported() {
    std::unique_lock lock(mutex_);
    // wait_for with a predicate returns false only when 30 seconds pass with failures_ still
    // empty; the copy is then taken while the lock is still held.
    EXPECT_TRUE(reported_.wait_for(lock, std::chrono::seconds(30), [this] { return !failures_.empty(); }));
    return failures_;
  }

  ScratchFolder scratch_;
  const std::filesystem::path record_ = scratch_ / "opened.txt";
  std::mutex mutex_;
  std::condition_variable reported_;
  std::vector<OpenFailure> failures_;
};

TEST_F(XdgOpenLauncherTest, OpensWithTheXdgOpenOnThePathAndToldOfItsFailure) {
  // A space, brackets and "$HOME" in the name make the record match only if the target reaches the
  // script as one unexpanded argument.
  const std::string target = scratch_.path().string() + "/Exhibit 12 [1] $HOME.pdf";
  // "/nonexistent" comes first, so the launcher has to go on past a missing folder to find the
  // script.
  XdgOpenLauncher launcher(Sink(), EnvironmentWithPath("/nonexistent:" + (scratch_ / "bin").string()));
  launcher.Open(target);
  // Opening does not wait for the opener: its record comes later.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Polls every 10 ms until the record holds the target line or the deadline passes.
  while (read_file(record_).find(target + "\n") == std::string::npos && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Exact equality also shows that the target was opened only once.
  EXPECT_EQ(read_file(record_), target + "\n");
  launcher.Open("unopenable");
  // Blocks until the sink has reported "unopenable"; the successful open before it must have added
  // no failure.
  const std::vector<OpenFailure> failures = Reported();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].target, "unopenable");
  EXPECT_EQ(failures[0].kind, OpenFailureKind::kLauncherFailed);
}

TEST_F(XdgOpenLauncherTest, WithoutXdgOpenOnThePathTheFailureIsToldAtOnce) {
  // The opener lies in the current folder, which a relative PATH entry would name.
  struct InFolder {
    const std::filesystem::path before = std::filesystem::current_path();
    explicit InFolder(const std::filesystem::path& folder) { std::filesystem::current_path(folder); }
    ~InFolder() { std::filesystem::current_path(before); }
  } in_bin(scratch_ / "bin");
  // With the current folder set to bin, "." would name the script, "bin" would name bin/bin, and
  // the last entry was never created; a kNoLauncher result therefore shows that relative entries
  // are not searched.
  XdgOpenLauncher launcher(Sink(), EnvironmentWithPath(".:bin:" + (scratch_ / "empty").string()));
  launcher.Open("/docs/a.pdf");
  // The lock is taken straight after Open with no waiting, so the failure must already be stored.
  const std::lock_guard lock(mutex_);
  ASSERT_EQ(failures_.size(), 1u) << "told before Open returns";
  EXPECT_EQ(failures_[0].target, "/docs/a.pdf");
  EXPECT_EQ(failures_[0].kind, OpenFailureKind::kNoLauncher);
  // No record file exists, so the script in the current folder never ran.
  EXPECT_FALSE(std::filesystem::exists(record_));
}

}  // namespace
}  // namespace deskmill
