#pragma once

// The program's message texts by their string-table number, and the printf-style
// formatting that fills them in. Only "%s" (a wide text), "%hs" (a UTF-8 text) and "%%"
// occur in the table, so only they are understood.

#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace deskmill {

enum class StringId : int {
  Searching = 129,                 // "Searching %s"
  Checking = 61214,                // "Checking %s"
  FileEncrypted = 61220,           // "%s is encrypted and cannot be modifed."
  NotValidDocument = 61305,        // "%s is not a valid PDF or TIFF document."
  ErrorText = 61306,               // "Error: %hs"
  Close = 61211,                   // "&Close"
  Canceled = 61212,                // "Canceled"
  RemovedBatesNumbers = 61314,     // "Removed Bates numbers from %s."
  ErrorWhileRemoving = 61316,      // "Error while removing Bates numbers from %s:\r\n%hs"
  BatesRangeAndPath = 61317,       // "%hs %s"
  ErrorWhileStamping = 61318,      // "Error while stamping %s:\r\n%hs"
  NoDocumentsCaption = 61225,      // "No Documents"
  NoDocuments = 61226,             // "Please insert some documents into the document list."
  InterruptedByUser = 61237,       // "Interrupted by user."
  ErrorWhileProcessing = 61238,    // "Error while processing %s:\r\n  %s"
  Done = 61239,                    // "Done."
  Stopping = 61271,                // "Stopping..."
  Stopped = 61272,                 // "Stopped."
  CreatingLabels = 61295,          // "Creating Labels..."
  SavingLabels = 61296,            // "Saving labels..."
  OpeningFile = 61297,             // "Opening %s."
};

std::wstring_view LoadString(StringId id);

// A wide text fills "%s", a UTF-8 text "%hs".
using FormatArgument = std::variant<std::wstring_view, std::string_view>;

// Throws std::invalid_argument when the arguments do not match the format's fields in
// number and kind.
std::wstring FormatText(std::wstring_view format, std::span<const FormatArgument> arguments);

}  // namespace deskmill
