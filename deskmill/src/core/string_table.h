#pragma once

// The program's message texts by their string-table number, and the printf-style
// formatting that fills them in. Only "%s" and "%c" (a wide text), "%hs" (a UTF-8 text)
// and "%%" occur in the table, so only they are understood.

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
  PagesColumn = 61204,             // "Pages"
  DocumentColumn = 61205,          // "Document"
  FolderColumn = 61206,            // "Folder"
  InsertTip = 61207,               // "Insert documents into the list.  (I)"
  MoveUpTip = 61208,               // "Move selected documents up.  (Ctrl + Up Arrow)"
  MoveDownTip = 61209,             // "Move selected documents down.  (Ctrl + Down Arrow)"
  RemoveTip = 61210,               // "Remove documents from the list.  (Delete)"
  DropHint = 61308,                // "Drag and drop documents and folders here."
  CantRenameFiles = 130,           // "Can't rename files."
  InvalidFileNameChar = 131,       // "File names cannot contain the %c character."
  FileNameNeedsNumber = 132,       // "The file name must have a page number or [file-name] code."
  NoNumber = 61233,                // "No Number"
  PleaseEnterStartingNumber = 61234,  // "Please enter a starting bates number."
  TooManyDocuments = 61309,        // "There are too many documents in the document list.  There can only be one."
  NoDocuments = 61310,             // "There are no documents in the document list."
  CantPrint = 61311,               // "Can't Print"
};

std::wstring_view LoadString(StringId id);

// A wide text fills "%s", a UTF-8 text "%hs".
using FormatArgument = std::variant<std::wstring_view, std::string_view>;

// Throws std::invalid_argument when the arguments do not match the format's fields in
// number and kind.
std::wstring FormatText(std::wstring_view format, std::span<const FormatArgument> arguments);

}  // namespace deskmill
