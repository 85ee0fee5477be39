#pragma once

// Opening a document, a label sheet, an exported log or a help page with the program
// the user's desktop chooses for it. Everything that opens a file goes through one
// launcher that the program is given, so that tests record what would be opened.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/src/process.h"

namespace deskmill {

class ShellLauncher {
 public:
  virtual ~ShellLauncher() = default;
  // Starts the opening program for `target` (a path or an address) and returns without
  // waiting for it.
  virtual void Open(const std::string& target) = 0;
};

// Why a target was not opened.
enum class OpenFailureKind {
  // No xdg-open on the PATH: the desktop's opener is not installed.
  kNoLauncher,
  // xdg-open ran and failed: no program takes the target, or it is not there.
  kLauncherFailed,
};

struct OpenFailure {
  std::string target;
  OpenFailureKind kind = OpenFailureKind::kNoLauncher;
};

// What the user is told: what could not be opened and, for a file, where it is, so that
// it can be opened by hand.
std::string CannotOpenMessage(const OpenFailure& failure);

// Runs xdg-open, found on the PATH, with the target as its one argument, no shell in
// between. A target that it cannot open is handed to `on_failure`, on whatever thread
// finds out (xdg-open may wait for the program it starts, so its end is awaited on a
// thread of its own); no failure reaches it once the launcher is destroyed.
class XdgOpenLauncher : public ShellLauncher {
 public:
  using FailureSink = std::function<void(const OpenFailure&)>;

  explicit XdgOpenLauncher(FailureSink on_failure,
                           platform::Environment environment = platform::Environment::of_current_process());
  ~XdgOpenLauncher() override;
  XdgOpenLauncher(const XdgOpenLauncher&) = delete;
  XdgOpenLauncher& operator=(const XdgOpenLauncher&) = delete;

  void Open(const std::string& target) override;

 private:
  struct Sink;
  const std::shared_ptr<Sink> sink_;
  const platform::Environment environment_;
};

// Appends "open " and the target as a line to a file instead of opening anything.
class RecordingLauncher : public ShellLauncher {
 public:
  explicit RecordingLauncher(std::filesystem::path record) : record_(std::move(record)) {}
  void Open(const std::string& target) override;

 private:
  const std::filesystem::path record_;
};

// Appends one line to the record file of a test; a line break inside `line` becomes a
// space, so every record stays one line.
void AppendRecordLine(const std::filesystem::path& record, std::string_view line);

// The folder of the help pages, beside the program.
std::filesystem::path HelpFolder();

}  // namespace deskmill
