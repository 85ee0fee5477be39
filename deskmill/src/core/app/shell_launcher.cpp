/*
 * Opens targets either with xdg-open, waiting for its end on a detached thread per call, or by
 * recording them to a file for tests. Failures reach the user's callback through a shared Sink
 * that each opening thread holds by shared pointer. The destructor clears that callback under the
 * Sink's mutex, so a thread that ends after the launcher is gone finds no callback and reports
 * nothing. CannotOpenMessage turns a failure into the text the user sees.
 */
#include "deskmill/src/core/app/shell_launcher.h"

#include <fcntl.h>
#include <unistd.h>

#include <mutex>
#include <thread>

#include "platform/src/process.h"
#include "platform/src/unique_fd.h"
#include "support/src/log.h"

namespace deskmill {
namespace {

constexpr std::string_view kShellLauncherTarget = "deskmill::shell";
constexpr char kOpener[] = "xdg-open";

// Any target containing "://" counts as an address; everything else is treated as a path.
bool IsAddress(std::string_view target) { return target.find("://") != std::string_view::npos; }

}  // namespace

// Guarded, so that a thread that finds out late never calls a sink that is gone.
struct XdgOpenLauncher::Sink {
  std::mutex mutex;
  FailureSink report;

  void Report(const OpenFailure& failure) {
    const std::lock_guard lock(mutex);
    if (report) report(failure);
  }
};

std::string CannotOpenMessage(const OpenFailure& failure) {
  std::string text = "Could not open \"";
  // A path shows only its file name here (for /tmp/a/b.pdf, "b.pdf"); the full path follows in the
  // closing sentence.
  text += IsAddress(failure.target) ? failure.target : std::filesystem::path(failure.target).filename().string();
  text += failure.kind == OpenFailureKind::kNoLauncher
              ? "\": no program to open it was found (xdg-open, of the package xdg-utils, is not installed)."
              : "\": no program on this computer opens it.";
  if (!IsAddress(failure.target)) text += "\n\nIt is at " + failure.target;
  return text;
}

XdgOpenLauncher::XdgOpenLauncher(FailureSink on_failure, platform::Environment environment)
    : sink_(std::make_shared<Sink>()), environment_(std::move(environment)) {
  sink_->report = std::move(on_failure);
}

XdgOpenLauncher::~XdgOpenLauncher() {
  const std::lock_guard lock(sink_->mutex);
  sink_->report = nullptr;
}

void XdgOpenLauncher::Open(const std::string& target) {
  // The PATH of the launcher's own environment is searched on every call, so an opener installed
  // after start-up is still found.
  const std::optional<std::filesystem::path> opener = platform::find_on_path(kOpener, environment_);
  if (!opener) {
    support::log_warn(kShellLauncherTarget, "no {} on the PATH to open {}", kOpener, target);
    sink_->Report({target, OpenFailureKind::kNoLauncher});
    return;
  }
  // xdg-open may wait for the program it starts; the window must not.
  std::thread([sink = sink_, command = platform::Command{*opener, {target}, environment_}] {
    const std::string& opened = command.arguments.front();
    const auto done = platform::run_capturing_output(command);
    if (done.ok() && done.value().success()) return;
    if (!done.ok())
      support::log_warn(kShellLauncherTarget, "could not start {} for {}: {}", command.program.string(), opened,
                        done.error().message);
    else
      support::log_warn(kShellLauncherTarget, "{} could not open {}: {}", command.program.string(), opened,
                        done.value().error_output);
    // A run that could not start at all is reported as kNoLauncher; a run that started and failed
    // is reported as kLauncherFailed.
    sink->Report({opened, done.ok() ? OpenFailureKind::kLauncherFailed : OpenFailureKind::kNoLauncher});
  }).detach();
}

void RecordingLauncher::Open(const std::string& target) { AppendRecordLine(record_, "open " + target); }

void AppendRecordLine(const std::filesystem::path& record, std::string_view line) {
  std::string text(line);
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  text += '\n';
  // O_APPEND puts each write at the file's end; a file that is created gets owner-only permissions
  // (0600).
  const platform::UniqueFd fd(::open(record.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
  // One write per line, so lines of two processes never interleave.
  if (fd.get() < 0 || ::write(fd.get(), text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    support::log_warn(kShellLauncherTarget, "could not record \"{}\" in {}", text.substr(0, text.size() - 1),
                      record.string());
}

std::filesystem::path HelpFolder() { return platform::executable_dir() / "help"; }

}  // namespace deskmill
