/*
 * Opens a target with the desktop's handler on a detached thread, or, for tests, appends it as one
 * line to a record file; it also names the help folder beside the executable. XdgOpenLauncher and
 * RecordingLauncher share the ShellLauncher interface, and RecordingLauncher writes through
 * AppendRecordLine.
 */
#include "deskmill/src/core/shell_launcher.h"

#include <fcntl.h>
#include <unistd.h>

#include <thread>

#include "platform/src/process.h"
#include "platform/src/unique_fd.h"
#include "support/src/log.h"

namespace deskmill {
namespace {

constexpr std::string_view kLogTarget = "deskmill::shell";

}  // namespace

void XdgOpenLauncher::Open(const std::string& target) {
  // xdg-open may wait for the program it starts; the window must not.
  std::thread([target] {
    const platform::Command command{"/usr/bin/xdg-open", {target}, platform::Environment::of_current_process()};
    const auto done = platform::run_capturing_output(command);
    // The first case is a command that could not be run at all; the second is a run that exited
    // without success.
    if (!done.ok())
      support::log_warn(kLogTarget, "could not start xdg-open for {}: {}", target, done.error().message);
    else if (!done.value().success())
      support::log_warn(kLogTarget, "xdg-open could not open {}", target);
  }).detach();
}

void RecordingLauncher::Open(const std::string& target) { AppendRecordLine(record_, "open " + target); }

void AppendRecordLine(const std::filesystem::path& record, std::string_view line) {
  std::string text(line);
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  text += '\n';
  // O_APPEND puts each write at the file's current end, and 0600 applies only when the file is
  // created; a failed open or a short write is logged with the added newline cut off.
  const platform::UniqueFd fd(::open(record.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
  // One write per line, so lines of two processes never interleave.
  if (fd.get() < 0 || ::write(fd.get(), text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    support::log_warn(kLogTarget, "could not record \"{}\" in {}", text.substr(0, text.size() - 1), record.string());
}

std::filesystem::path HelpFolder() { return platform::executable_dir() / "help"; }

}  // namespace deskmill
