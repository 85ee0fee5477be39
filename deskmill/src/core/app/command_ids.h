#pragma once

#include <optional>

// The program's commands keep the numbers they were designed with, but wxWidgets needs
// window and menu ids below 0x7FFF. Every command number above that is mapped here, in
// one table, to an id of the toolkit's range; nothing else renumbers a command.
namespace deskmill {

enum class Command {
  kShowBatesPage,       // 32774
  kShowDocumentsPage,   // 32772
  kShowRunPage,         // 32775
  kNextPage,            // 32778, Ctrl+Tab
  kPreviousPage,        // 32779, Ctrl+Shift+Tab
  kNewDocumentList,     // 32781
  kOpenDocumentList,    // 32777
  kSaveDocumentList,    // 32776
  kSaveDocumentListAs,  // 32782
  kRecentFile1,         // 32783 to 32786, the recent entries
  kRecentFile2,
  kRecentFile3,
  kRecentFile4,
  kOptions,             // 32802
  kVisitWebsite,        // 32788
  kExit,                // 57665
  kUndo,                // 57643
  kCut,                 // 57635
  kCopy,                // 57634
  kPaste,               // 57637
  kSelectAll,           // 57642
  kHelp,                // 57670
};

// The number a command was designed with, and the toolkit id that stands for it.
int DesignedCommandNumber(Command command);
int CommandId(Command command);
// The command that a designed number or a toolkit id stands for; none for others.
std::optional<Command> CommandOfDesignedNumber(int number);
std::optional<Command> CommandOfId(int id);

// The toolkit ids run from here upwards, clear of wxWidgets' own ids (4999 to 5999 and
// negative ones) and of the control ids of the pages (below 2000).
inline constexpr int kFirstCommandId = 0x6000;
inline constexpr int kLastId = 0x7FFF;

}  // namespace deskmill
