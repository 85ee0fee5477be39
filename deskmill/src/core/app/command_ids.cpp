/*
 * Maps each Command to the number it was designed with, through one constant table, and to a
 * toolkit id, by adding its enum position to kFirstCommandId. Going back, a designed number is
 * searched for in the table's designed column. An id has the base taken off again and its position
 * checked against the table's size, so the enum's positions must run from zero without gaps.
 */
#include "deskmill/src/core/app/command_ids.h"

#include <algorithm>
#include <iterator>

namespace deskmill {
namespace {

struct CommandNumber {
  Command command;
  int designed;
};

// Entry dereferences whatever the search finds, so each Command needs a row here.
constexpr CommandNumber kCommandNumbers[] = {
    {Command::kShowBatesPage, 32774},     {Command::kShowDocumentsPage, 32772},
    {Command::kShowRunPage, 32775},       {Command::kNextPage, 32778},
    {Command::kPreviousPage, 32779},      {Command::kNewDocumentList, 32781},
    {Command::kOpenDocumentList, 32777},  {Command::kSaveDocumentList, 32776},
    {Command::kSaveDocumentListAs, 32782}, {Command::kRecentFile1, 32783},
    {Command::kRecentFile2, 32784},       {Command::kRecentFile3, 32785},
    {Command::kRecentFile4, 32786},       {Command::kOptions, 32802},
    {Command::kVisitWebsite, 32788},      {Command::kExit, 57665},
    {Command::kUndo, 57643},              {Command::kCut, 57635},
    {Command::kCopy, 57634},              {Command::kPaste, 57637},
    {Command::kSelectAll, 57642},         {Command::kHelp, 57670},
};

// With the rows here, 0x6000 plus 22 gives 0x6016, well under 0x7FFF.
static_assert(kFirstCommandId + static_cast<int>(std::size(kCommandNumbers)) <= kLastId);

const CommandNumber& Entry(Command command) {
  return *std::ranges::find(kCommandNumbers, command, &CommandNumber::command);
}

}  // namespace

int DesignedCommandNumber(Command command) { return Entry(command).designed; }

// kShowRunPage, third in the enum, gives 0x6002.
int CommandId(Command command) { return kFirstCommandId + static_cast<int>(command); }

std::optional<Command> CommandOfDesignedNumber(int number) {
  const auto* found = std::ranges::find(kCommandNumbers, number, &CommandNumber::designed);
  if (found == std::end(kCommandNumbers)) return std::nullopt;
  return found->command;
}

std::optional<Command> CommandOfId(int id) {
  const int index = id - kFirstCommandId;
  if (index < 0 || index >= static_cast<int>(std::size(kCommandNumbers))) return std::nullopt;
  return static_cast<Command>(index);
}

}  // namespace deskmill
