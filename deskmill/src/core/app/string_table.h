#pragma once

// The program's message texts by their string-table number, and the printf-style
// formatting that fills them in. Only "%s" and "%c" (a text, wide or UTF-8) and "%%"
// occur in the table, so only they are understood.

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace deskmill {

enum class StringId : int {
  Searching = 129,                 // "Searching %s"
  Checking = 61214,                // "Checking %s"
  FileEncrypted = 61220,           // "%s is encrypted and cannot be modified."
  NotValidDocument = 61305,        // "%s is not a valid PDF or TIFF document."
  ErrorText = 61306,               // "Error: %s"
  Close = 61211,                   // "&Close"
  Canceled = 61212,                // "Canceled"
  RemovedBatesNumbers = 61314,     // "Removed Bates numbers from %s."
  ErrorWhileRemoving = 61316,      // "Bates numbers were not removed from %s:\r\n%s"
  BatesRangeAndPath = 61317,       // "%s %s"
  ErrorWhileStamping = 61318,      // "%s was not stamped and is unchanged:\r\n%s"
  StampedNotRenamed = 61332,       // "Stamped under its old name: it could not be renamed to %s:\r\n%s"
  ErrorWhileSaving = 61333,        // "%s may be partly saved:\r\n%s"
  MayBePartlySaved = 61334,        // "Undo Stamps takes back what was saved; then stamp it again."
  PrintedAsQuestionMarks = 61335,  // "%s: the standard fonts cannot show %s; printed as \"?\"."
  StampedWithWarning = 61364,      // "%s: %s."
  WaitingForServer = 61337,        // "Waiting for a stamping server to start; ..."
  NotStampedBecause = 61338,       // "%s was not stamped: %s"
  NotUndoneBecause = 61339,        // "Bates numbers were not removed from %s: %s"
  UndoOutcomeUnknown = 61340,      // "%s: the undo was under way when the run ended; ..."
  RunStopped = 61341,              // "The run stopped. %s"
  ImpossiblePageCount = 61342,     // "%s claims %s pages, more than %s. ..."
  DocumentWithoutName = 61343,     // "A row of the list names no file; it was left out."
  UnexpectedSaveError = 61275,     // "Unexpected error while saving:\r\n%s"
  SaveChangedList = 61276,         // "This document list has changed.\r\n\r\nSave it?"
  SaveChangedListTo = 61277,       // "This document list has changed. \r\n\r\nSave it to %s?"
  DocumentListFilter = 61278,      // "Numbrell (*.nbl4)|*.nbl4||"
  ErrorWhileOpening = 61279,       // "Error while trying to open %s\r\n%s"
  ApplicationTitle = 61281,        // "Numbrell"
  TitleWithFile = 61282,           // "Numbrell - %s"
  DocumentListExtension = 61283,   // ".nbl4"
  SettingsFileName = 61299,        // "Numbrell4.settings"
  // Documents and lists, told in words a user can act on.
  DamagedSettingsKept = 61321,     // "The settings of the last session could not be read: ..."
  SameFilesLeftOut = 61322,        // "These documents are already in the list ...:\r\n%s"
  SameFileAs = 61323,              // "%s (the same file as %s)"
  DocumentNotFound = 61324,        // "%s was not found."
  DocumentsNotFound = 61356,       // "%s documents were not found ...:\r\n%sA run that renamed them ..."
  DocumentNameNotText = 61325,     // "The name of %s is not UTF-8 text ..."
  DocumentNotAFile = 61326,        // "%s is a folder or device, not a document."
  DocumentUnreadable = 61327,      // "%s cannot be read: %s"
  DocumentKindMismatch = 61328,    // "%s is named as %s but holds %s."
  DocumentUnknownKind = 61329,     // "%s is not a PDF document, a TIFF image or a JPEG image."
  DocumentDamaged = 61330,         // "%s is %s that is damaged ..."
  ServerStoppedChecking = 61331,   // "The stamping server stopped while checking %s. ..."
  DocumentNameHoldsControl = 61336,  // "The name of %s holds a control character ..."
  NotALocalFile = 61350,           // "%s names no file on this computer ..."
  MoreEntriesLeftOut = 61351,      // "%s more were left out as well."
  ListInUseByRun = 61352,          // "A run is working on this document list. ..."
  RowsInUseByRun = 61355,          // "A run is working on these documents. ..."
  DamagedStoreKept = 61353,        // "The program's settings could not be read ... kept as %s ..."
  DamagedStoreLeft = 61354,        // "The program's settings in %s could not be read, nor kept aside ..."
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
  CantRenamePages = 133,           // "Can't rename pages."
  InvalidPageNameChar = 134,       // "Page names cannot contain the %c character."
  NoNumber = 61233,                // "No Number"
  PleaseEnterStartingNumber = 61234,  // "Please enter a starting bates number."
  TooManyDocuments = 61309,        // "There are too many documents in the document list.  There can only be one."
  NoDocuments = 61310,             // "There are no documents in the document list."
  CantPrint = 61311,               // "Can't Print"
  NoDocumentsCaption = 61225,      // "No Documents"
  InsertSomeDocuments = 61226,     // "Please insert some documents into the document list."
  InterruptedByUser = 61237,       // "Interrupted by user."
  ErrorWhileProcessing = 61238,    // "Error while processing %s:\r\n  %s"
  Done = 61239,                    // "Done."
  Stopping = 61271,                // "Stopping..."
  Stopped = 61272,                 // "Stopped."
  CreatingLabels = 61295,          // "Creating Labels..."
  SavingLabels = 61296,            // "Saving labels..."
  OpeningFile = 61297,             // "Opening %s."
  // What a run asks or tells about the names and stamps its documents have.
  RenamesNotKept = 61357,          // "The new names this run gives the documents cannot be kept ...: %s ..."
  RenameNotKeptInRun = 61358,      // "The new name of %s cannot be kept ...: %s ... Go on with the run?"
  RenameNotKept = 61359,           // "The new name of %s could not be kept ...: %s ..."
  AlreadyStamped = 61360,          // "Already stamped: %s of the %s documents (the first: %s). ..."
  RenamesNotKeptCaption = 61361,   // "New Names Not Kept"
  AlreadyStampedCaption = 61362,   // "Already Stamped"
  RunQuestionCaption = 61363,      // "Numbrell Run"
};

std::wstring_view LoadString(StringId id);

// A wide or a UTF-8 text; either fills a field.
using FormatArgument = std::variant<std::wstring_view, std::string_view>;

// Throws std::invalid_argument when the arguments do not match the format's fields in
// number.
std::wstring FormatText(std::wstring_view format, std::span<const FormatArgument> arguments);
// The text of `id` filled with `arguments`.
std::wstring FormatString(StringId id, std::initializer_list<FormatArgument> arguments);

}  // namespace deskmill
