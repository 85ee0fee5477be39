#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/src/result.h"

namespace platform {

// The whole environment handed to a child: "NAME=value" entries. Children never
// inherit the parent's environment implicitly, so what they see is always stated.
class Environment {
 public:
  static Environment of_current_process();

  std::optional<std::string> get(std::string_view name) const;
  // Replaces the variable's entry, or adds one.
  void set(std::string_view name, std::string_view value);
  void remove(std::string_view name);

  const std::vector<std::string>& entries() const { return entries_; }

 private:
  std::vector<std::string> entries_;
};

// A program run by its path with an argument vector: no shell and no PATH search.
struct Command {
  std::filesystem::path program;
  std::vector<std::string> arguments;  // argv[1] onwards; argv[0] is the program path
  Environment environment;
  // Open descriptors the child gets as 3, 4, ... in this order, so that it can be
  // given files as "/dev/fd/N" without ever seeing their names.
  std::vector<int> passed_fds = {};
};

// How much of a child's error output is kept; all of it is passed on.
inline constexpr std::size_t kErrorOutputKept = 4096;

struct CompletedProcess {
  // The exit code, or none when the child was ended by a signal.
  std::optional<int> exit_code;
  std::string output;        // everything the child wrote to its standard output
  std::string error_output;  // the first kErrorOutputKept bytes of its error output

  bool success() const { return exit_code == 0; }
};

// Runs the command to its end: standard input reads /dev/null, standard output is
// captured, standard error is passed on to the caller's own and its start kept. Fails
// only when the program cannot be started or its output cannot be read; the exit
// status is the caller's to judge.
// With a time limit, a child (and every process it started) that has not ended when
// the limit passes is killed, and the run fails with a text that says so. The child
// leads a process group of its own and is killed when the thread that started it
// ends, so that it never goes on working for a caller that is gone.
support::IoResult<CompletedProcess> run_capturing_output(const Command& command,
                                                         std::optional<std::chrono::milliseconds> time_limit = {});

// A child that runs beside us: standard input reads /dev/null, standard output and
// error go to `output_fd`. It is watched through a process descriptor, so it is never
// mistaken for a later process that reuses its id, and it is always reaped: the
// destructor kills and reaps a child that is still running.
class RunningProcess {
 public:
  static support::IoResult<RunningProcess> spawn(const Command& command, int output_fd);

  RunningProcess(RunningProcess&& other) noexcept;
  RunningProcess& operator=(RunningProcess&&) = delete;
  RunningProcess(const RunningProcess&) = delete;
  RunningProcess& operator=(const RunningProcess&) = delete;
  ~RunningProcess();

  pid_t pid() const { return pid_; }
  // Readable once the child has ended.
  int exit_fd() const { return pidfd_; }
  bool reaped() const { return reaped_; }

  // Reaps the child when it has ended; true once it is reaped. Never waits.
  bool try_reap();
  // Sends the signal unless the child is reaped already.
  void signal(int signal_number) const;
  // How the child ended: "exit code N" or "signal N"; empty until it is reaped.
  const std::string& end_text() const { return end_text_; }

 private:
  RunningProcess(pid_t pid, int pidfd) : pid_(pid), pidfd_(pidfd) {}

  pid_t pid_;
  int pidfd_;
  bool reaped_ = false;
  std::string end_text_;
};

// The folder that holds the running program.
std::filesystem::path executable_dir();

// The program `name` as a shell would find it: the first file of that name that this
// process may run, in the folders that PATH of `environment` lists. Only absolute
// folders count: an empty or relative entry would take the program from whatever folder
// the process happens to run in. None when no folder holds it.
std::optional<std::filesystem::path> find_on_path(std::string_view name, const Environment& environment);

}  // namespace platform
