#pragma once

// The private messages by which a worker thread reaches the window that shows its
// progress. They share one range with the main window's messages (app_messages.h) and
// the pages' own, so each number names one message only; the wx side maps each to one
// typed event.

namespace deskmill {

inline constexpr unsigned kWmApp = 0x8000;

enum class ProgressMessage : unsigned {
  ShowText = kWmApp + 1,         // a text for the log or the status box
  SetRange = kWmApp + 2,         // the progress bar's range, step 1
  StepIt = kWmApp + 3,           // one step on the progress bar
  SetPosition = kWmApp + 4,      // the progress bar's position
  SetToTop = kWmApp + 6,         // the progress bar to the top of its range
  WaitForContinue = kWmApp + 7,  // the worker waits until the window lets it go on
  RegisterCancel = kWmApp + 8,   // sent: the callback that cancels this worker
  AskCanceled = kWmApp + 9,      // sent: has the user asked to cancel?
  Finished = kWmApp + 10,        // the worker has finished
  CsvText = kWmApp + 12,         // CSV lines for the run's CSV export
};

// To the Documents page: a document of a run was renamed.
inline constexpr unsigned kDocumentRenamedMessage = kWmApp + 19;

}  // namespace deskmill
