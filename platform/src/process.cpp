#include "platform/src/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/src/unique_fd.h"

extern char** environ;

namespace platform {
namespace {

bool entry_names(std::string_view entry, std::string_view name) {
  return entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=';
}

// A started child that is always reaped: when the caller leaves early (a read
// failure), the destructor still waits, so no zombie outlives the call.
class ChildProcess {
 public:
  explicit ChildProcess(pid_t pid) : pid_(pid) {}
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() {
    if (pid_ > 0) (void)wait();
  }

  support::IoResult<std::optional<int>> wait() { return reap(0).value(); }

  // None while the child still runs.
  std::optional<support::IoResult<std::optional<int>>> try_wait() { return reap(WNOHANG); }

  // The child leads a process group of its own: killing the group also ends what the
  // child started, which may hold our pipe open.
  void kill_group() {
    if (pid_ > 0) ::kill(-pid_, SIGKILL);
  }

 private:
  std::optional<support::IoResult<std::optional<int>>> reap(int options) {
    int status = 0;
    pid_t reaped = 0;
    while ((reaped = ::waitpid(pid_, &status, options)) < 0) {
      if (errno != EINTR) {
        const int error = errno;
        pid_ = -1;
        return support::IoResult<std::optional<int>>(support::IoError::from_errno(error));
      }
    }
    if (reaped == 0) return std::nullopt;
    pid_ = -1;
    if (WIFEXITED(status)) return support::IoResult<std::optional<int>>(std::optional<int>(WEXITSTATUS(status)));
    return support::IoResult<std::optional<int>>(std::optional<int>());
  }

 public:

 private:
  pid_t pid_;
};

using Clock = std::chrono::steady_clock;

// The milliseconds left before the deadline, for poll: -1 (no limit) without one.
int poll_timeout(std::optional<Clock::time_point> deadline) {
  if (!deadline) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<std::int64_t>(left, 0, 1 << 30));
}

support::IoError overran(const Command& command, std::chrono::milliseconds limit) {
  return support::IoError::with_kind(support::IoKind::Other, command.program.filename().string() +
                                                                 " did not finish within its time limit of " +
                                                                 std::to_string(limit.count()) + " ms and was stopped");
}

// How often a child that closed its output is asked whether it has ended.
constexpr std::chrono::milliseconds kExitPoll{10};

// A posix_spawn helper object, destroyed as it was initialised.
template <class Object, int (*init)(Object*), int (*destroy)(Object*)>
class SpawnObject {
 public:
  SpawnObject() { init(&object_); }
  SpawnObject(const SpawnObject&) = delete;
  SpawnObject& operator=(const SpawnObject&) = delete;
  ~SpawnObject() { destroy(&object_); }
  Object* get() { return &object_; }

 private:
  Object object_;
};

using SpawnFileActions = SpawnObject<posix_spawn_file_actions_t, ::posix_spawn_file_actions_init,
                                     ::posix_spawn_file_actions_destroy>;
using SpawnAttributes = SpawnObject<posix_spawnattr_t, ::posix_spawnattr_init, ::posix_spawnattr_destroy>;

std::vector<char*> null_terminated(const std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// Passed on as it comes, so that it reads as if the child had written it itself; our
// own error output failing loses nothing the caller needs.
void pass_on_error_output(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(STDERR_FILENO, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// The child's standard output up to its end, and the start of its error output, which
// is passed on to ours meanwhile; none when the deadline passes before both have ended.
support::IoResult<std::optional<CompletedProcess>> read_outputs(int output_fd, int error_fd,
                                                                std::optional<Clock::time_point> deadline) {
  CompletedProcess collected;
  std::array<pollfd, 2> streams = {{{output_fd, POLLIN, 0}, {error_fd, POLLIN, 0}}};
  char buffer[16384];
  while (streams[0].fd >= 0 || streams[1].fd >= 0) {
    const int ready = ::poll(streams.data(), streams.size(), poll_timeout(deadline));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return support::IoError::from_errno(errno);
    }
    if (ready == 0) return std::optional<CompletedProcess>();
    for (pollfd& stream : streams) {
      // poll passes over a negative descriptor: an ended stream is watched no more.
      if (stream.fd < 0 || stream.revents == 0) continue;
      const ssize_t count = ::read(stream.fd, buffer, sizeof buffer);
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) return support::IoError::from_errno(errno);
      if (count == 0) {
        stream.fd = -1;
        continue;
      }
      const std::string_view bytes(buffer, static_cast<std::size_t>(count));
      if (&stream == &streams[0]) {
        collected.output += bytes;
      } else {
        pass_on_error_output(bytes);
        collected.error_output += bytes.substr(0, kErrorOutputKept - collected.error_output.size());
      }
    }
  }
  return std::optional<CompletedProcess>(std::move(collected));
}

std::vector<std::string> argv_texts_of(const Command& command) {
  std::vector<std::string> texts;
  texts.reserve(command.arguments.size() + 1);
  texts.push_back(command.program.string());
  texts.insert(texts.end(), command.arguments.begin(), command.arguments.end());
  return texts;
}

// Starts the command with the given descriptor plan, in our process group. The server
// ignores SIGPIPE, and ignored signals survive exec; the child gets the default
// dispositions and an empty mask, as if started from a fresh shell session.
support::IoResult<pid_t> spawn_child(const Command& command, SpawnFileActions& actions) {
  SpawnAttributes attributes;
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigset_t empty;
  sigemptyset(&empty);
  ::posix_spawnattr_setsigdefault(attributes.get(), &defaults);
  ::posix_spawnattr_setsigmask(attributes.get(), &empty);
  ::posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  const std::vector<std::string> argv_texts = argv_texts_of(command);
  const std::vector<char*> argv = null_terminated(argv_texts);
  const std::vector<char*> envp = null_terminated(command.environment.entries());

  pid_t pid = 0;
  const int spawn_error = ::posix_spawn(&pid, argv_texts.front().c_str(), actions.get(),
                                        attributes.get(), argv.data(), envp.data());
  if (spawn_error != 0) return support::IoError::from_errno(spawn_error);
  return pid;
}

// Everything the child of spawn_bound_child needs, made before the fork: after it, a
// child of a threaded process may not allocate.
struct BoundChildPlan {
  std::vector<std::string> argv_texts;
  std::vector<char*> argv;
  std::vector<char*> envp;
  std::vector<int> passed;
  std::vector<int> scratch;  // where the passed descriptors wait on their way
  int output_fd;
  int error_fd;
  pid_t parent;
};

[[noreturn]] void report_failure_and_exit(int report) {
  const int error = errno;
  (void)!::write(report, &error, sizeof error);
  ::_exit(127);
}

// What that child does between fork and exec, with only the calls that are safe there.
// A failure is written to `report` as errno.
[[noreturn]] void become_bound_child(BoundChildPlan& plan, int report) {
  auto fail = [report]() { report_failure_and_exit(report); };
  // Its own group, so that a time limit stops whatever it started too; and killed with
  // the thread that started it, so that it never outlives a server that was killed.
  if (::setpgid(0, 0) != 0 || ::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) fail();
  if (::getppid() != plan.parent) ::_exit(127);  // the parent died before the line above
  // The server ignores SIGPIPE, and ignored signals survive exec: the child gets the
  // default dispositions and an empty mask, as if started from a fresh shell session.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigset_t empty;
  sigemptyset(&empty);
  if (::sigaction(SIGPIPE, &default_action, nullptr) != 0 || ::sigprocmask(SIG_SETMASK, &empty, nullptr) != 0)
    fail();

  const int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (null_fd < 0 || ::dup2(null_fd, STDIN_FILENO) < 0 || ::dup2(plan.output_fd, STDOUT_FILENO) < 0 ||
      ::dup2(plan.error_fd, STDERR_FILENO) < 0)
    fail();
  // Out of the way of 3, 4, ... first, so that no passed descriptor is overwritten
  // before it is placed; dup2 leaves the placed ones open across exec.
  const int first = 3;
  const int count = static_cast<int>(plan.passed.size());
  for (std::size_t i = 0; i < plan.passed.size(); ++i)
    if ((plan.scratch[i] = ::fcntl(plan.passed[i], F_DUPFD_CLOEXEC, first + count)) < 0) fail();
  for (std::size_t i = 0; i < plan.scratch.size(); ++i)
    if (::dup2(plan.scratch[i], first + static_cast<int>(i)) < 0) fail();
  ::execve(plan.argv.front(), plan.argv.data(), plan.envp.data());
  report_failure_and_exit(report);
}

// Starts the command with standard input on /dev/null and the two output descriptors,
// as become_bound_child says. A program that cannot be started is the error of exec.
support::IoResult<pid_t> spawn_bound_child(const Command& command, int output_fd, int error_fd) {
  BoundChildPlan plan{argv_texts_of(command), {}, {}, command.passed_fds,
                      std::vector<int>(command.passed_fds.size(), -1), output_fd, error_fd, ::getpid()};
  plan.argv = null_terminated(plan.argv_texts);
  plan.envp = null_terminated(command.environment.entries());

  int report_fds[2];
  if (::pipe2(report_fds, O_CLOEXEC) < 0) return support::IoError::from_errno(errno);
  UniqueFd report_read(report_fds[0]);
  UniqueFd report_write(report_fds[1]);
  const pid_t pid = ::fork();
  if (pid < 0) return support::IoError::from_errno(errno);
  if (pid == 0) become_bound_child(plan, report_write.get());
  report_write.reset();

  // The report's write end closes at exec; before that, a failure is written to it.
  int child_error = 0;
  ssize_t count = 0;
  while ((count = ::read(report_read.get(), &child_error, sizeof child_error)) < 0 && errno == EINTR) {
  }
  if (count == 0) return pid;
  ChildProcess failed(pid);
  return support::IoError::from_errno(count == sizeof child_error ? child_error : EIO);
}

}  // namespace

Environment Environment::of_current_process() {
  Environment environment;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
    environment.entries_.emplace_back(*entry);
  return environment;
}

std::optional<std::string> Environment::get(std::string_view name) const {
  for (const std::string& entry : entries_)
    if (entry_names(entry, name)) return entry.substr(name.size() + 1);
  return std::nullopt;
}

void Environment::set(std::string_view name, std::string_view value) {
  remove(name);
  std::string entry(name);
  entry += '=';
  entry += value;
  entries_.push_back(std::move(entry));
}

void Environment::remove(std::string_view name) {
  std::erase_if(entries_, [&](const std::string& entry) { return entry_names(entry, name); });
}

support::IoResult<CompletedProcess> run_capturing_output(const Command& command,
                                                         std::optional<std::chrono::milliseconds> time_limit) {
  const std::optional<Clock::time_point> deadline =
      time_limit ? std::optional(Clock::now() + *time_limit) : std::nullopt;
  int output_fds[2];
  if (::pipe2(output_fds, O_CLOEXEC) < 0) return support::IoError::from_errno(errno);
  UniqueFd output_read(output_fds[0]);
  UniqueFd output_write(output_fds[1]);
  int error_fds[2];
  if (::pipe2(error_fds, O_CLOEXEC) < 0) return support::IoError::from_errno(errno);
  UniqueFd error_read(error_fds[0]);
  UniqueFd error_write(error_fds[1]);

  ChildProcess child(TRY(spawn_bound_child(command, output_write.get(), error_write.get())));
  // Our copies of the write ends must go, or the reads below would never see the end.
  output_write.reset();
  error_write.reset();

  support::IoResult<std::optional<CompletedProcess>> outputs =
      read_outputs(output_read.get(), error_read.get(), deadline);
  output_read.reset();
  error_read.reset();
  if (!outputs.ok()) {
    child.kill_group();
    return std::move(outputs).error();
  }
  if (std::optional<CompletedProcess>& completed = outputs.value()) {
    if (!deadline) {
      completed->exit_code = TRY(child.wait());
      return std::move(*completed);
    }
    // A child may close its output and still go on.
    while (Clock::now() < *deadline) {
      if (auto ended = child.try_wait()) {
        completed->exit_code = TRY(std::move(*ended));
        return std::move(*completed);
      }
      std::this_thread::sleep_for(kExitPoll);
    }
  }
  child.kill_group();
  (void)child.wait();
  return overran(command, *time_limit);
}

support::IoResult<RunningProcess> RunningProcess::spawn(const Command& command, int output_fd) {
  SpawnFileActions actions;
  ::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_adddup2(actions.get(), output_fd, STDOUT_FILENO);
  ::posix_spawn_file_actions_adddup2(actions.get(), output_fd, STDERR_FILENO);
  const pid_t pid = TRY(spawn_child(command, actions));
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0) {
    // Without a descriptor the child could not be watched; it must not run unwatched.
    const int error = errno;
    ::kill(pid, SIGKILL);
    ChildProcess reaped(pid);
    return support::IoError::from_errno(error);
  }
  return RunningProcess(pid, pidfd);
}

RunningProcess::RunningProcess(RunningProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      pidfd_(std::exchange(other.pidfd_, -1)),
      reaped_(other.reaped_),
      end_text_(std::move(other.end_text_)) {}

RunningProcess::~RunningProcess() {
  if (pid_ > 0 && !reaped_) {
    signal(SIGKILL);
    ChildProcess reaped(pid_);
  }
  if (pidfd_ >= 0) ::close(pidfd_);
}

bool RunningProcess::try_reap() {
  if (reaped_) return true;
  int status = 0;
  pid_t done = 0;
  do {
    done = ::waitpid(pid_, &status, WNOHANG);
  } while (done < 0 && errno == EINTR);
  if (done == 0) return false;
  reaped_ = true;
  if (done < 0)
    end_text_ = "unknown end";
  else if (WIFEXITED(status))
    end_text_ = "exit code " + std::to_string(WEXITSTATUS(status));
  else
    end_text_ = "signal " + std::to_string(WTERMSIG(status));
  return true;
}

void RunningProcess::signal(int signal_number) const {
  // Through the process descriptor: the id may already name another process once ours
  // has been reaped, the descriptor never does.
  if (!reaped_) ::syscall(SYS_pidfd_send_signal, pidfd_, signal_number, nullptr, 0);
}

std::filesystem::path executable_dir() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : exe.parent_path();
}

std::optional<std::filesystem::path> find_on_path(std::string_view name, const Environment& environment) {
  const std::optional<std::string> path = environment.get("PATH");
  if (!path || name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
  std::string_view folders = *path;
  while (!folders.empty()) {
    const std::size_t end = std::min(folders.find(':'), folders.size());
    const std::filesystem::path folder(folders.substr(0, end));
    folders.remove_prefix(std::min(end + 1, folders.size()));
    if (!folder.is_absolute()) continue;
    const std::filesystem::path candidate = folder / name;
    std::error_code ignored;
    if (std::filesystem::is_regular_file(candidate, ignored) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

}  // namespace platform
