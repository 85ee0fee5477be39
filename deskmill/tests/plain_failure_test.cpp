/*
 * Tests the text a user reads for each kind of failure. Told builds a server answer with an error
 * code and notes, lets MapServerError throw the matching exception, and passes it to PlainFailure.
 * Multi-line messages come back with their trailing break dropped and their lines joined by " / "
 * in brackets, and some codes add no bracket at all. Other tests give PlainFailure connection and
 * start exceptions directly, and give PlainEscapedFailure exceptions of any type, which returns no
 * text for a cancel.
 */
#include "deskmill/src/core/pool/plain_failure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include "deskmill/src/core/app/exceptions.h"
#include "deskmill/src/core/pool/server_error_map.h"

namespace deskmill {
namespace {

// What the user reads for a server's Error.
std::string Told(int code, const std::map<std::string, std::string>& notes) {
  numbrell::ResponseWrapper response;
  response.mutable_error()->set_error_code(static_cast<numbrell::ErrorCode>(code));
  // Each note goes into the error's notes map under its key, so MapServerError can read the
  // message, explanation or feature it needs.
  for (const auto& [key, value] : notes) (*response.mutable_error()->mutable_notes())[key] = value;
  try {
    MapServerError(response);
  } catch (const std::exception& failure) {
    return PlainFailure(failure);
  }
  // Returned only if MapServerError throws nothing, so such a case fails its comparison with a
  // visible value.
  return "no failure";
}

// Every failure a run can meet reads as what happened and what to do, with the library's
// words only in brackets after them.
TEST(PlainFailure, ServerErrorsAreToldInPlainWordsWithTheDetailInBrackets) {
  // The OtherIoError cases are told apart by their message: os error 28 reads as a full disk, os
  // error 17 as a name already taken, and a message that is already plain is passed on unchanged
  // with no brackets.
  const struct {
    int code;
    std::map<std::string, std::string> notes;
    std::string told;
  } cases[] = {
      {numbrell::OtherIoError,
       {{"message", "save_changes()\r\nwrite_changes\r\nNo space left on device (os error 28)\r\n"}},
       "Its disk is full. Free some space on it, then try again. (save_changes() / write_changes / No space left on "
       "device (os error 28))"},
      {numbrell::Permission,
       {{"message", "rename(a, b)\r\nPermission denied (os error 13)\r\n"}},
       "The system does not let this program change the file or its folder. Make them writable for you, or copy the "
       "document to a folder of your own, then try again. (rename(a, b) / Permission denied (os error 13))"},
      {numbrell::OtherIoError,
       {{"message", "File exists (os error 17)"}},
       "A file with its new name is already in its folder. Move or rename that file, or choose another name on the "
       "Rename page, then try again. (File exists (os error 17))"},
      {numbrell::BadRequest,
       {{"explanation", "the stamp of page 3 does not lie whole inside the page"}},
       "The stamping server refused it: the stamp of page 3 does not lie whole inside the page. Change the stamp or "
       "the document, then try again."},
      {numbrell::Corrupt,
       {{"message", "parsing the cross-reference table\r\n"}},
       "The file is damaged and cannot be read. Repair it (a PDF printed to a new PDF often is) or use another copy, "
       "then add it again. (parsing the cross-reference table)"},
      {numbrell::NotFound, {}, "The file or its folder was not found: it was moved, renamed or deleted after it was "
                               "listed. Add it again from where it is now."},
      {numbrell::Unimplemented,
       {{"feature", "JBIG2 streams"}},
       "It uses something this program cannot stamp: JBIG2 streams. Print it to a new PDF and add that copy."},
      {numbrell::NoUndoHistory, {}, "It carries no stamp of this program to remove."},
      {numbrell::OtherIoError,
       {{"message", "The document changed since it was stamped; nothing was saved. Stamp it again."}},
       "The document changed since it was stamped; nothing was saved. Stamp it again."},
      {numbrell::Internal, {}, "The stamping server failed on it. Try again; if it fails again, the document may be damaged."},
  };
  // The code is printed with a failing case, since several cases share a code.
  for (const auto& c : cases) EXPECT_EQ(Told(c.code, c.notes), c.told) << "code " << c.code;
}

TEST(PlainFailure, ConnectionAndStartFailuresSayWhatHappened) {
  // EPIPE's system text, "Broken pipe (os error 32)", follows the plain sentence in brackets.
  EXPECT_EQ(PlainFailure(IoException::fromErrno(EPIPE)),
            "The stamping server stopped while working on it (it may have run out of memory or crashed). Try again; if "
            "it stops again, the document may be too large or damaged. (Broken pipe (os error 32))");
  EXPECT_EQ(PlainFailure(NoServerLeftException("No pagemill server is running.")),
            "No stamping server is running, and none could be started. Look at the servers' log, pagemill.log in the "
            "program's data folder, then try again. (No pagemill server is running.)");
  // For a process that could not be created, the bracket names the command line rather than the
  // ENOENT text.
  EXPECT_EQ(PlainFailure(hxl::CreateProcessFailedException("/usr/bin/pagemill connect-to-server /run/x", ENOENT)),
            "A stamping server could not be started. Check that pagemill is installed and that the disk has room, "
            "then try again. (Failed to create process /usr/bin/pagemill connect-to-server /run/x)");
  // The program's own failures are already worded for the user.
  EXPECT_EQ(PlainFailure(WhatException("Could not find pagemill.")), "Could not find pagemill.");
}

// What a window's last catch tells: its own failures as above, the rest in plain words,
// and nothing for a cancel.
TEST(PlainFailure, AnEscapedFailureIsToldAndACancelIsNot) {
  // A cancel gives no text at all. An exception that is not a std::exception, like the int 42,
  // gets the unexpected-failure sentence without brackets, since it has no what() to show.
  const struct {
    std::exception_ptr escaped;
    std::optional<std::string> told;
  } cases[] = {
      {std::make_exception_ptr(UserCanceledException()), std::nullopt},
      {std::make_exception_ptr(WhatException("Could not find pagemill.")), "Could not find pagemill."},
      {std::make_exception_ptr(std::bad_alloc()),
       "The computer ran short of memory. Close other programs, then try again."},
      {std::make_exception_ptr(std::out_of_range("vector::at")),
       "Numbrell stopped what it was doing after a failure it did not expect. Try again; if it fails again, "
       "restart Numbrell. (vector::at)"},
      {std::make_exception_ptr(42),
       "Numbrell stopped what it was doing after a failure it did not expect. Try again; if it fails again, "
       "restart Numbrell."},
  };
  for (const auto& c : cases) EXPECT_EQ(PlainEscapedFailure(c.escaped), c.told);
}

}  // namespace
}  // namespace deskmill
