/*
 * Maps each StringId to its fixed English text and fills the %s, %c and %% fields of such a text
 * from wide or UTF-8 arguments. LoadString returns views of string literals, so a view it returns
 * stays valid for the whole program. FormatText walks a format once, taking one argument per field
 * in order and checking the argument count in both directions. FormatString joins the two.
 */
#include "deskmill/src/core/app/string_table.h"

#include <stdexcept>

#include "deskmill/src/core/app/text.h"

namespace deskmill {

std::wstring_view LoadString(StringId id) {
  // Each enumerator has a case that returns, so only a value cast from an int that names no
  // enumerator gets past the switch.
  switch (id) {
    case StringId::Searching: return L"Searching %s";
    case StringId::Checking: return L"Checking %s";
    case StringId::FileEncrypted: return L"%s is encrypted and cannot be modified.";
    case StringId::NotValidDocument: return L"%s is not a valid PDF or TIFF document.";
    case StringId::ErrorText: return L"Error: %s";
    case StringId::Close: return L"&Close";
    case StringId::Canceled: return L"Canceled";
    case StringId::RemovedBatesNumbers: return L"Removed Bates numbers from %s.";
    // Two fields in order: the document, then the error, which the \r\n break puts on its own
    // line.
    case StringId::ErrorWhileRemoving: return L"Bates numbers were not removed from %s:\r\n%s";
    // The first argument comes before the second, with one space between them.
    case StringId::BatesRangeAndPath: return L"%s %s";
    case StringId::ErrorWhileStamping: return L"%s was not stamped and is unchanged:\r\n%s";
    case StringId::StampedNotRenamed: return L"Stamped under its old name: it could not be renamed to %s:\r\n%s";
    case StringId::ErrorWhileSaving: return L"%s may be partly saved:\r\n%s";
    // This text has no field, so FormatString must be given no arguments for it; a single argument
    // throws "too many".
    case StringId::MayBePartlySaved: return L"Undo Stamps takes back what was saved; then stamp it again.";
    case StringId::PrintedAsQuestionMarks:
      // Two fields: the document, then the characters the fonts lack; the quoted ? is literal
      // text, not a field.
      return L"%s: the standard fonts cannot show %s; printed as \"?\".";
    case StringId::StampedWithWarning: return L"%s: %s.";
    case StringId::WaitingForServer:
      // The seconds go in as text, because only text fields are understood.
      return L"Waiting for a stamping server to start; if none is ready within %s seconds, the work stops.";
    case StringId::NotStampedBecause: return L"%s was not stamped: %s";
    case StringId::NotUndoneBecause: return L"Bates numbers were not removed from %s: %s";
    case StringId::UndoOutcomeUnknown:
      // The two literals join into one string at compile time; the only field is the first %s.
      return L"%s: the undo was under way when the run ended, so its Bates numbers may or may not be removed. "
             L"Look at it before you undo it again.";
    case StringId::RunStopped: return L"The run stopped. %s";
    case StringId::ImpossiblePageCount:
      // Three fields, all given as text: the document, the page count it claims, and the limit.
      return L"%s claims %s pages, more than %s. It is damaged or made to mislead, so it was left out; use "
             L"another copy.";
    case StringId::DocumentWithoutName: return L"A row of the list names no file; it was left out.";
    case StringId::UnexpectedSaveError: return L"Unexpected error while saving:\r\n%s";
    case StringId::SaveChangedList: return L"This document list has changed.\r\n\r\nSave it?";
    case StringId::SaveChangedListTo: return L"This document list has changed. \r\n\r\nSave it to %s?";
    // The | characters are ordinary text that FormatText copies unchanged.
    case StringId::DocumentListFilter: return L"Numbrell (*.nbl4)|*.nbl4||";
    case StringId::ErrorWhileOpening: return L"Error while trying to open %s\r\n%s";
    case StringId::ApplicationTitle: return L"Numbrell";
    case StringId::TitleWithFile: return L"Numbrell - %s";
    case StringId::DocumentListExtension: return L".nbl4";
    case StringId::SettingsFileName: return L"Numbrell4.settings";
    case StringId::DamagedSettingsKept:
      // Two fields: the read error, then the name the damaged file was kept under.
      return L"The settings of the last session could not be read:\r\n%s\r\n\r\nThe damaged file was kept as %s; "
             L"the program starts with its default settings.";
    case StringId::SameFilesLeftOut:
      return L"These documents are already in the list under another name and were not added again:\r\n%s";
    case StringId::SameFileAs: return L"%s (the same file as %s)";
    case StringId::DocumentNotFound: return L"%s was not found.";
    case StringId::DocumentsNotFound:
      // The sentence "A run ..." follows the second field directly, so the list passed for it must
      // end with its own line break to keep that sentence on a new line.
      return L"%s documents were not found under the names the list gives them:\r\n%sA run that renamed them "
             L"after the list was saved would do that (its log names them as they are now), as would a folder "
             L"moved or renamed. Continue leaves them out of the list.";
    case StringId::DocumentNameNotText:
      return L"The name of %s is not UTF-8 text, so the file cannot be opened by that name. Rename it and add it "
             L"again.";
    case StringId::DocumentNotAFile: return L"%s is a folder or device, not a document.";
    case StringId::DocumentUnreadable: return L"%s cannot be read: %s";
    case StringId::DocumentKindMismatch: return L"%s is named as %s but holds %s.";
    case StringId::DocumentUnknownKind: return L"%s is not a PDF document, a TIFF image or a JPEG image.";
    // The last %s follows the full stop with no space, so whatever fills it must supply its own
    // leading space or break.
    case StringId::DocumentDamaged: return L"%s is %s that is damaged and cannot be read.%s";
    case StringId::ServerStoppedChecking:
      return L"The stamping server stopped while checking %s. The document may be too large or damaged.";
    case StringId::DocumentNameHoldsControl:
      // \\n in the source is a backslash followed by n in the message, shown to the user as
      // written; it is neither a field nor a break.
      return L"The name of %s holds a control character (shown as \\n, \\t, ...), which a document list cannot "
             L"keep. Rename it and add it again.";
    case StringId::NotALocalFile:
      return L"%s names no file on this computer by a plain path, so it was not added. Copy the file to this "
             L"computer, or add it from its own folder.";
    case StringId::MoreEntriesLeftOut: return L"%s more were left out as well.";
    case StringId::RowsInUseByRun:
      return L"A run is working on these documents, so none can be added or removed now. Wait until the run ends, "
             L"or stop it with Cancel on the Run page.";
    case StringId::DamagedStoreKept:
      return L"The program's settings (options, recent lists, the window's place) could not be read. The damaged "
             L"file was kept as %s; the program goes on with its default settings.";
    case StringId::DamagedStoreLeft:
      return L"The program's settings in %s could not be read, and the damaged file could not be kept aside. The "
             L"program goes on with its default settings and leaves the file as it is: move it away, or free "
             L"space on its disk, and start the program again.";
    case StringId::ListInUseByRun:
      return L"A run is working on this document list, so no other list can take its place now. Wait until the "
             L"run ends, or stop it with Cancel on the Run page.";
    case StringId::PagesColumn: return L"Pages";
    case StringId::DocumentColumn: return L"Document";
    case StringId::FolderColumn: return L"Folder";
    case StringId::InsertTip: return L"Insert documents into the list.  (I)";
    case StringId::MoveUpTip: return L"Move selected documents up.  (Ctrl + Up Arrow)";
    case StringId::MoveDownTip: return L"Move selected documents down.  (Ctrl + Down Arrow)";
    case StringId::RemoveTip: return L"Remove documents from the list.  (Delete)";
    case StringId::DropHint: return L"Drag and drop documents and folders here.";
    case StringId::CantRenameFiles: return L"Can't rename files.";
    // %c is filled like %s, with a whole text argument: "/" gives "File names cannot contain the /
    // character."
    case StringId::InvalidFileNameChar: return L"File names cannot contain the %c character.";
    case StringId::FileNameNeedsNumber: return L"The file name must have a page number or [file-name] code.";
    case StringId::CantRenamePages: return L"Can't rename pages.";
    case StringId::InvalidPageNameChar: return L"Page names cannot contain the %c character.";
    case StringId::NoNumber: return L"No Number";
    case StringId::PleaseEnterStartingNumber: return L"Please enter a starting bates number.";
    case StringId::TooManyDocuments:
      return L"There are too many documents in the document list.  There can only be one.";
    case StringId::NoDocuments: return L"There are no documents in the document list.";
    case StringId::CantPrint: return L"Can't Print";
    case StringId::NoDocumentsCaption: return L"No Documents";
    case StringId::InsertSomeDocuments: return L"Please insert some documents into the document list.";
    case StringId::InterruptedByUser: return L"Interrupted by user.";
    // The error goes on the next line, indented by two spaces.
    case StringId::ErrorWhileProcessing: return L"Error while processing %s:\r\n  %s";
    case StringId::Done: return L"Done.";
    case StringId::Stopping: return L"Stopping...";
    case StringId::Stopped: return L"Stopped.";
    case StringId::CreatingLabels: return L"Creating Labels...";
    case StringId::SavingLabels: return L"Saving labels...";
    case StringId::OpeningFile: return L"Opening %s.";
    case StringId::RenamesNotKept:
      // One field, between two line breaks; the text ends in the question the user answers.
      return L"The new names this run gives the documents cannot be kept beside the program's settings:\r\n%s\r\n\r\n"
             L"Should the program stop before the run is over (a crash, a kill, a power cut), the list would not "
             L"find the documents it renamed. Go on with the run?";
    case StringId::RenameNotKeptInRun:
      return L"The new name of %s cannot be kept beside the program's settings: %s\r\nShould the program stop "
             L"before the run is over, the list would not find the documents renamed from here on. Go on with the "
             L"run?";
    case StringId::RenameNotKept:
      return L"The new name of %s could not be kept beside the program's settings: %s\r\nShould the program stop "
             L"before the run is over, the list would not find the documents renamed from here on.";
    case StringId::AlreadyStamped:
      // Three fields in order: how many are already stamped, how many documents there are in all,
      // and the first stamped one.
      return L"Already stamped: %s of the %s documents (the first: %s). Stamped again, they show the new numbers "
             L"over the old ones; Undo Stamps takes the old stamps off first.\r\n\r\nStamp them again anyway?";
    case StringId::RenamesNotKeptCaption: return L"New Names Not Kept";
    case StringId::AlreadyStampedCaption: return L"Already Stamped";
    // The captions have no fields and take no arguments.
    case StringId::RunQuestionCaption: return L"Numbrell Run";
  }
  // Reached only when the value passed names no enumerator.
  throw std::invalid_argument("no such string in the table");
}

std::wstring FormatText(std::wstring_view format, std::span<const FormatArgument> arguments) {
  std::wstring out;
  auto next = arguments.begin();
  // take consumes the next argument, appends it to out, and throws as soon as the arguments run
  // out.
  const auto take = [&] {
    if (next == arguments.end()) throw std::invalid_argument("too few arguments for the format");
    const FormatArgument& argument = *next++;
    // A UTF-8 argument is converted to wide text first; a wide argument is appended as it is.
    if (const auto* const utf8 = std::get_if<std::string_view>(&argument))
      out += Utf8ToWide(*utf8);
    else
      out += std::get<std::wstring_view>(argument);
  };
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != L'%') {
      out += format[i];
      continue;
    }
    // A % at the very end leaves rest empty, which falls through to the throw below.
    const std::wstring_view rest = format.substr(i + 1);
    // "%%" writes a single % and skips the second one: "50%% of %s" with "x" gives "50% of x".
    if (rest.starts_with(L"%")) {
      out += L'%';
      i += 1;
    } else if (rest.starts_with(L"s") || rest.starts_with(L"c")) {
      take();
      i += 1;
    } else {
      // Any other field, such as %d, throws instead of being copied into the output.
      throw std::invalid_argument("unsupported field in the format");
    }
  }
  // A leftover argument throws too: "Error: %s" given two arguments fails here, after the first
  // has been used.
  if (next != arguments.end()) throw std::invalid_argument("too many arguments for the format");
  return out;
}

// The array behind the initializer_list lives until the end of the full expression, which covers
// the whole call.
std::wstring FormatString(StringId id, std::initializer_list<FormatArgument> arguments) {
  // FormatString(StringId::SameFileAs, {"a.pdf", L"b.pdf"}) gives L"a.pdf (the same file as
  // b.pdf)".
  return FormatText(LoadString(id), std::span(arguments.begin(), arguments.size()));
}

}  // namespace deskmill
