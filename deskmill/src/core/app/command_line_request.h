#pragma once

// A request from the command line ("stamp this file", "undo it", "open this list")
// never acts directly: it is written to the settings store, where the running instance
// finds it, and carried out once the main window's pages exist.

#include <cstdint>
#include <string>

#include "deskmill/src/core/app/command_line.h"
#include "deskmill/src/core/storage/registry.h"

namespace deskmill {

inline constexpr std::string_view kNextFileValue = "nextfile";
inline constexpr std::string_view kToDoValue = "todo";
inline constexpr std::string_view kPageCountValue = "pagecount";

// Writes "nextfile" (made absolute from the current folder), "todo" and "pagecount" when
// the command line names a file; a plain start writes nothing.
void StoreCommandLineRequest(CRWRegistry& registry, const CommandLineParser& parsed);

// Whether a request is waiting, and whether it is an undo, which stays in the background.
bool HasPendingRequest(CRWRegistry& registry);
bool PendingRequestIsUndo(CRWRegistry& registry);

struct CommandLineRequest {
  std::string file;
  std::uint32_t action = CommandLineParser::kNoAction;
  std::uint32_t page_count = 1;
};

// Takes the waiting request: "nextfile" is emptied at once, so it is carried out only
// once. None when no file waits or it is `current_file` (compared exactly).
std::optional<CommandLineRequest> TakeCommandLineRequest(CRWRegistry& registry, const std::string& current_file);

}  // namespace deskmill
