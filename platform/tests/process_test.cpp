/*
 * Tests the process layer. run_capturing_output starts a Command (program, arguments, environment
 * and passed descriptors) without a shell. It reads the child's output while the child runs,
 * reports how the child ended and reaps it. At a time limit, it stops the child together with
 * everything the child started. RunningProcess starts a child whose output goes to a given
 * descriptor; once exit_fd is readable, try_reap collects the child. find_on_path searches only
 * the absolute folders of PATH. Some tests redirect this process's error output, change its
 * folder, or fork, and they restore or remove what they changed.
 */
#include "platform/src/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "test_support/scratch.h"

namespace platform {
namespace {

// Builds a Command with this process's own environment, for tests where the environment plays no
// part.
Command command(std::filesystem::path program, std::vector<std::string> arguments) {
  return Command{std::move(program), std::move(arguments), Environment::of_current_process()};
}

TEST(Process, ArgumentsReachTheChildUnchangedAndOutputIsCaptured) {
  // Texts a shell would expand or split must arrive as they are.
  const std::vector<std::string> texts = {"a b", "$HOME", "*", "'\"", "", "line\nfeed", "; true"};
  // printf repeats the format for each argument, so every text arrives followed by "|" and the
  // empty one shows as "||".
  std::vector<std::string> arguments = {"%s|"};
  arguments.insert(arguments.end(), texts.begin(), texts.end());
  const auto result = run_capturing_output(command("/usr/bin/printf", arguments));
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_TRUE(result->success());
  EXPECT_EQ(result->output, "a b|$HOME|*|'\"||line\nfeed|; true|");
}

TEST(Process, ExitStatusIsReportedNotTurnedIntoAnError) {
  const auto failed = run_capturing_output(command("/usr/bin/false", {}));
  ASSERT_TRUE(failed.ok());
  EXPECT_FALSE(failed->success());
  EXPECT_EQ(failed->exit_code, 1);

  // perl kills itself with SIGKILL; a child ended by a signal has no exit code.
  const auto killed = run_capturing_output(command("/usr/bin/perl", {"-e", "kill 'KILL', $$"}));
  ASSERT_TRUE(killed.ok());
  EXPECT_FALSE(killed->success());
  EXPECT_EQ(killed->exit_code, std::nullopt);
}

TEST(Process, ChildSeesExactlyTheGivenEnvironment) {
  // Setting a name twice keeps the last value. A removed name and the parent's own variables never
  // reach the child, and the rest arrive in the order they were set.
  Environment environment;
  environment.set("ONLY_THIS", "1");
  environment.set("ONLY_THIS", "2");
  environment.set("OTHER", "x=y");
  environment.remove("OTHER");
  environment.set("LAST", "");
  const auto result = run_capturing_output(Command{"/usr/bin/env", {}, environment});
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result->output, "ONLY_THIS=2\nLAST=\n");
  EXPECT_EQ(environment.get("ONLY_THIS"), "2");
  EXPECT_EQ(environment.get("ONLY"), std::nullopt);
}

TEST(Process, StandardInputIsEmpty) {
  // wc -c prints 0, so the child's standard input ended at once with no bytes.
  const auto result = run_capturing_output(command("/usr/bin/wc", {"-c"}));
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result->output, "0\n");
}

TEST(Process, ChildGetsDefaultSigpipeEvenWhenTheServerIgnoresIt) {
  struct sigaction previous {};
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  // The parent ignores SIGPIPE only for this call; the child's ignored-signal mask must not
  // inherit it.
  sigaction(SIGPIPE, &ignore, &previous);
  const auto result = run_capturing_output(command("/usr/bin/grep", {"^SigIgn:", "/proc/self/status"}));
  sigaction(SIGPIPE, &previous, nullptr);
  ASSERT_TRUE(result.ok());
  // The line reads "SigIgn:" followed by whitespace and a hex mask. substr(7) skips the label,
  // stoull skips the whitespace, and bit SIGPIPE-1 stands for that signal.
  const unsigned long long ignored = std::stoull(result->output.substr(7), nullptr, 16);
  EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << result->output;
}

TEST(Process, ProgramThatCannotStartIsAnIoErrorByKind) {
  const auto missing = run_capturing_output(command("/nonexistent/magick", {}));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind, support::IoKind::NotFound);
  EXPECT_NE(missing.error().message.find("(os error 2)"), std::string::npos);

  const std::filesystem::path not_executable =
      std::filesystem::temp_directory_path() / ("process_test_" + std::to_string(getpid()));
  // A plain file without execute permission, used to get PermissionDenied rather than NotFound.
  std::ofstream(not_executable) << "data";
  const auto refused = run_capturing_output(command(not_executable, {}));
  std::filesystem::remove(not_executable);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind, support::IoKind::PermissionDenied);
}

TEST(Process, EveryChildIsReaped) {
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(run_capturing_output(command("/usr/bin/true", {})).ok());
  // waitpid fails with ECHILD: no child is left, not even a zombie.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(Process, LargeOutputIsReadWhileTheChildRuns) {
  // More than a pipe holds: a parent that waited before reading would hang here.
  const auto result = run_capturing_output(command("/usr/bin/head", {"-c", "1000000", "/dev/zero"}));
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result->output.size(), 1000000u);
}

TEST(Process, ErrorOutputIsPassedOnAndItsStartKept) {
  // Our own error output goes to a file for the call, so what was passed on can be read.
  const std::filesystem::path passed =
      std::filesystem::temp_directory_path() / ("process_stderr_" + std::to_string(getpid()));
  const int saved = dup(STDERR_FILENO);
  const int file = open(passed.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(file, 0);
  dup2(file, STDERR_FILENO);
  close(file);
  // More than a pipe holds on both outputs, written in turns: reading one output to its
  // end before the other would hang here.
  const auto result = run_capturing_output(command(
      "/bin/sh", {"-c", "echo said >&2; for i in 1 2 3 4 5 6 7 8; do head -c 20000 /dev/zero; "
                        "head -c 20000 /dev/zero >&2; done"}));
  // The original error output is restored before any assertion, so a failure message reaches it.
  dup2(saved, STDERR_FILENO);
  close(saved);
  std::error_code ignored;
  const auto passed_size = std::filesystem::file_size(passed, ignored);
  std::filesystem::remove(passed);
  ASSERT_TRUE(result.ok()) << result.error().message;
  // Eight rounds of 20000 bytes on standard output make 160000.
  EXPECT_EQ(result->output.size(), 160000u);
  // The result keeps only the first kErrorOutputKept bytes of error output, and those begin with
  // the shell's "said\n".
  ASSERT_EQ(result->error_output.size(), kErrorOutputKept);
  EXPECT_TRUE(result->error_output.starts_with("said\n"));
  // Everything was passed on: the 5 bytes of "said\n" plus 8 × 20000.
  EXPECT_EQ(passed_size, 160005u);
}

TEST(Process, AChildWithinItsTimeLimitEndsAsUsual) {
  const auto result =
      run_capturing_output(command("/usr/bin/printf", {"done"}), std::chrono::milliseconds(60000));
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_TRUE(result->success());
  EXPECT_EQ(result->output, "done");
}

// Whatever keeps the child going, it is stopped at its limit, with everything it
// started, and nothing is left to reap.
TEST(Process, AChildBeyondItsTimeLimitIsKilled) {
  const char* const scripts[] = {
      "echo started; sleep 600",                     // hangs holding its output
      "exec >&-; sleep 600",                         // closes its output, then hangs
      "sleep 600 & echo started",                    // ends, but its child holds the pipe
  };
  for (const char* script : scripts) {
    // Each script gets 300 ms. The message names the program by the last part of its path ("sh")
    // and gives the limit in ms.
    const auto result = run_capturing_output(command("/bin/sh", {"-c", script}), std::chrono::milliseconds(300));
    ASSERT_FALSE(result.ok()) << script;
    EXPECT_EQ(result.error().message, "sh did not finish within its time limit of 300 ms and was stopped") << script;
    // No child of this process is left to reap, even when the program itself had already ended.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << script;
  }
}

TEST(Process, PassedDescriptorsAreTheChildsThreeAndFourInTheirOrder) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("process_fds_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "first") << "first ";
  std::ofstream(folder / "second") << "second";
  // Opened so that the second lands on a low number that the first must not overwrite.
  const int second = ::open((folder / "second").c_str(), O_RDONLY | O_CLOEXEC);
  const int first = ::open((folder / "first").c_str(), O_RDONLY | O_CLOEXEC);
  Command cat = command("/usr/bin/cat", {"/dev/fd/3", "/dev/fd/4"});
  // passed_fds[0] becomes the child's 3 and passed_fds[1] its 4, so cat prints "first " before
  // "second".
  cat.passed_fds = {first, second};
  const auto result = run_capturing_output(cat);
  ::close(first);
  ::close(second);
  std::filesystem::remove_all(folder);
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ(result->output, "first second");
}

// Whether a process with this id still runs (a zombie has ended).
bool process_runs(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  // The state letter follows the last ")" and a space, since the name in parentheses may itself
  // hold ")" or spaces. Z is a zombie and X a dead process.
  const std::size_t state = line.rfind(')') + 2;
  return state < line.size() && line[state] != 'Z' && line[state] != 'X';
}

TEST(Process, AChildDiesWithTheProcessThatStartedIt) {
  int pid_pipe[2];
  ASSERT_EQ(::pipe2(pid_pipe, O_CLOEXEC), 0);
  // A forked starter runs the sleeper and is then killed with SIGKILL, so it has no chance to end
  // the child itself.
  const pid_t starter = ::fork();
  if (starter == 0) {
    // The shell writes its pid to descriptor 3, the pipe's write end, then becomes sleep under the
    // same pid.
    Command sleeper = command("/bin/sh", {"-c", "echo $$ >&3; exec sleep 600"});
    sleeper.passed_fds = {pid_pipe[1]};
    (void)run_capturing_output(sleeper);
    ::_exit(0);
  }
  ::close(pid_pipe[1]);
  char text[32] = {};
  ASSERT_GT(::read(pid_pipe[0], text, sizeof text - 1), 0);
  ::close(pid_pipe[0]);
  const pid_t sleeper = static_cast<pid_t>(std::atol(text));
  ASSERT_TRUE(process_runs(sleeper));
  ::kill(starter, SIGKILL);
  ::waitpid(starter, nullptr, 0);
  // Only a hang shows the fault: the sleeper would run for ten minutes.
  for (int tries = 0; tries < 1000 && process_runs(sleeper); ++tries) ::usleep(10'000);
  // The loop above waits up to 1000 rounds of 10 ms, 10 s in all, for the sleeper to go.
  EXPECT_FALSE(process_runs(sleeper));
}

TEST(Process, ExecutableDirHoldsThisTestProgram) {
  // executable_dir gives the folder of the running program, here the test binary.
  EXPECT_TRUE(std::filesystem::exists(executable_dir() / "platform_tests"));
}

// Whether a process with this id exists, zombies included.
bool process_exists(pid_t pid) { return std::filesystem::exists("/proc/" + std::to_string(pid)); }

TEST(RunningProcess, OutputGoesToTheGivenFileAndTheChildIsReaped) {
  const std::filesystem::path log =
      std::filesystem::temp_directory_path() / ("running-" + std::to_string(::getpid()) + ".log");
  const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  support::IoResult<RunningProcess> child =
      RunningProcess::spawn(command("/usr/bin/perl", {"-e", "$|=1; print 'out '; print STDERR 'err'; exit 3"}), fd);
  ::close(fd);
  ASSERT_TRUE(child.ok()) << child.error().message;
  // The test relies on exit_fd becoming readable when the child ends; poll waits up to 60 s for
  // that.
  pollfd ended{child.value().exit_fd(), POLLIN, 0};
  ASSERT_EQ(::poll(&ended, 1, 60'000), 1);
  // Once reaped, the pid no longer exists, not even as a zombie.
  EXPECT_TRUE(child.value().try_reap());
  EXPECT_EQ(child.value().end_text(), "exit code 3");
  EXPECT_FALSE(process_exists(child.value().pid()));
  std::ifstream in(log);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Both outputs went to the one file in the order printed; "$|=1" makes perl flush "out " at
  // once, so it comes first.
  EXPECT_EQ(text, "out err");
  std::filesystem::remove(log);
}

TEST(RunningProcess, ARunningChildIsSignalledAndADroppedOneIsKilledAndReaped) {
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  pid_t dropped_pid = 0;
  {
    support::IoResult<RunningProcess> child = RunningProcess::spawn(command("/usr/bin/sleep", {"600"}), null);
    ASSERT_TRUE(child.ok());
    EXPECT_FALSE(child.value().try_reap());
    dropped_pid = child.value().pid();
  }
  // Dropping a running child killed and reaped it, so its pid is gone.
  EXPECT_FALSE(process_exists(dropped_pid));

  support::IoResult<RunningProcess> child = RunningProcess::spawn(command("/usr/bin/sleep", {"600"}), null);
  ::close(null);
  ASSERT_TRUE(child.ok());
  child.value().signal(SIGTERM);
  pollfd ended{child.value().exit_fd(), POLLIN, 0};
  ASSERT_EQ(::poll(&ended, 1, 60'000), 1);
  EXPECT_TRUE(child.value().try_reap());
  // SIGTERM is signal 15; the end is described by signal number, not as an exit code.
  EXPECT_EQ(child.value().end_text(), "signal 15");
  child.value().signal(SIGTERM);  // reaped: nothing is sent to whoever has the id now
}

TEST(RunningProcess, AMissingProgramIsAnErrorWithItsNumber) {
  support::IoResult<RunningProcess> child =
      RunningProcess::spawn(command("/nonexistent/pagemill", {}), STDOUT_FILENO);
  ASSERT_FALSE(child.ok());
  // The error number of the failed start is kept in os_errno.
  EXPECT_EQ(child.error().os_errno, ENOENT);
}

// A program is found as a shell finds it, but never in a folder that PATH names
// relatively (or by an empty entry), which would be wherever the process runs.
TEST(Process, AProgramIsFoundInTheAbsoluteFoldersOfPath) {
  const test_support::ScratchFolder scratch;
  // Creates `folder`/opener, a shell script with the given permissions.
  const auto program_in = [&](const std::string& folder, std::filesystem::perms perms) {
    std::filesystem::create_directories(scratch / folder);
    std::ofstream(scratch / folder / "opener") << "#!/bin/sh\n";
    std::filesystem::permissions(scratch / folder / "opener", perms);
  };
  using std::filesystem::perms;
  program_in("plain", perms::owner_read | perms::owner_write);
  program_in("runnable", perms::owner_all);
  // A folder named "opener", which must not be taken for the program.
  std::filesystem::create_directories(scratch / "folder" / "opener");
  const std::string root = scratch.path().string();
  const auto found = [](const std::string& path) {
    Environment environment;
    environment.set("PATH", path);
    return find_on_path("opener", environment);
  };
  // The first folder that holds an executable file of that name wins; a file without execute
  // permission and a folder are passed over.
  EXPECT_EQ(found(root + "/plain:" + root + "/folder:" + root + "/runnable"), scratch / "runnable" / "opener");
  // A missing folder and empty entries, inside or at the end, are skipped.
  EXPECT_EQ(found(root + "/missing::" + root + "/runnable:"), scratch / "runnable" / "opener");
  EXPECT_EQ(found(root + "/plain:" + root + "/folder"), std::nullopt);
  EXPECT_EQ(found(""), std::nullopt);
  EXPECT_EQ(find_on_path("opener", Environment()), std::nullopt) << "no PATH";

  // Relative entries are skipped even where they would find it.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(scratch / "runnable");
  // From the program's folder, "." and the empty entry would find it there, and neither counts.
  const std::optional<std::filesystem::path> relative = found(".::runnable");
  std::filesystem::current_path(before);
  EXPECT_EQ(relative, std::nullopt);
  Environment environment;
  environment.set("PATH", root + "/runnable");
  EXPECT_EQ(find_on_path("runnable/opener", environment), std::nullopt) << "a name with a folder is no program name";
}

}  // namespace
}  // namespace platform
