#pragma once

// A request from the command line ("stamp this file", "undo it", "open this list")
// never acts directly: it is written to the settings store, where the running instance
// finds it, and carried out once the main window's pages exist. Requests that arrive
// while the running instance is busy wait there in the order they came.

#include <cstdint>
#include <optional>
#include <string>

#include "deskmill/src/core/app/command_line.h"
#include "deskmill/src/core/storage/registry.h"

namespace deskmill {

// More than a user starts by hand; beyond it a start is turned away rather than the
// store growing without end.
inline constexpr std::size_t kMaxWaitingRequests = 64;

enum class RequestStored {
  kNothing,      // a plain start
  kStored,       // next, or behind those that wait
  kNameNotText,  // a file name that is not UTF-8 text, which no list can keep
  kTooMany,      // kMaxWaitingRequests wait already
  kNotWritten,   // the settings store cannot be written
};

// Writes the request (its file made absolute from the current folder) behind those that
// wait when the command line names a file; a plain start writes nothing.
RequestStored StoreCommandLineRequest(CRWRegistry& registry, const CommandLineParser& parsed);

// What the start tells on its terminal when its request was not stored; empty otherwise.
std::string RequestStoredMessage(RequestStored stored, const std::string& file);

// Whether a request is waiting, and whether the next one is an undo, which stays in the
// background.
bool HasPendingRequest(CRWRegistry& registry);
bool PendingRequestIsUndo(CRWRegistry& registry);

struct CommandLineRequest {
  std::string file;
  std::uint32_t action = CommandLineParser::kNoAction;
  std::uint32_t page_count = 1;
};

// Takes the next request, and the one behind it becomes next, so each is carried out
// once. Requests naming `current_file` (compared exactly) are passed over; none when no
// other waits, or when the store cannot be written.
std::optional<CommandLineRequest> TakeCommandLineRequest(CRWRegistry& registry, const std::string& current_file);

// Whether a file given without a switch is a document to add to the list rather than a
// document list to open: a PDF, TIFF or JPEG by its name or its first bytes.
bool NamesDocument(const std::string& file);

}  // namespace deskmill
