#pragma once

// Opening a document, a label sheet, an exported log or a help page with the program
// the user's desktop chooses for it. Everything that opens a file goes through one
// launcher that the program is given, so that tests record what would be opened.

#include <filesystem>
#include <string>
#include <string_view>

namespace deskmill {

class ShellLauncher {
 public:
  virtual ~ShellLauncher() = default;
  // Starts the opening program for `target` (a path or an address) and returns without
  // waiting for it; a failure is logged, as the desktop shows nothing either.
  virtual void Open(const std::string& target) = 0;
};

// Runs /usr/bin/xdg-open with the target as its one argument, no shell in between.
class XdgOpenLauncher : public ShellLauncher {
 public:
  void Open(const std::string& target) override;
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
