/*
 * Checks that each way a label sheet can fail ends up as one exact, user-facing message. Two of
 * the helpers under test take the sheet path and turn writer or desktop errors into text. The
 * third, LabelSheetEscapedFailureText, turns an exception that escaped everything else into text:
 * std::bad_alloc gets a memory message, and any other exception gets a generic message followed by
 * its what() in parentheses. Each case is a (name, produced text, expected text) row compared in
 * one loop.
 */
#include "deskmill/src/core/labels/label_sheet_failure.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "deskmill/src/core/storage/replacing_file.h"

namespace deskmill {
namespace {

// The sheet whose folder, /tmp/sheets, is named in the messages about writing and creating the
// sheet.
constexpr char kSheet[] = "/tmp/sheets/NumbrellLabels_1f.pdf";
// Expected for two different failures, an open failure of the writer and FileNotCreatedError. The
// open failure carries its own path, /tmp/sheets/.x, yet the message still names kSheet's folder.
const std::string kNotCreated =
    "The label sheet could not be created in the folder /tmp/sheets: the folder is missing, full, or may not be "
    "written to. Start Numbrell with TMPDIR set to a folder you may write to, and try again.";

// The PDF writer's failures become the desktop's own where the sheet's writer meets them,
// each told in words the user can act on; a file the desktop could not make says the same.
TEST(LabelSheetFailure, EachFailureOfTheSheetIsToldForTheUser) {
  // Each produced text is computed while the array is initialised, so a helper that threw would
  // fail the whole test before any row is compared.
  const struct {
    const char* name;
    std::string text;
    std::string told;
  } cases[] = {
      {"a write that failed", LabelSheetError(Cos::StreamWriteError(), kSheet).what(),
       "The label sheet could not be written in the folder /tmp/sheets: its disk is full, or the folder may no "
       "longer be written to. Nothing was left there. Make room on that disk, or start Numbrell with TMPDIR set to "
       "a folder on a disk with room, and try again."},
      {"a sheet past 4 GB", LabelSheetError(Cos::FileTooLargeError(), kSheet).what(),
       "The file has grown past 4 GB, which its cross-reference table cannot address."},
      {"a file the writer could not open", LabelSheetError(Cos::FileOpenFailedError("/tmp/sheets/.x"), kSheet).what(),
       kNotCreated},
      {"another failure of the writer", LabelSheetError(Cos::CantAppendStreamError(), kSheet).what(),
       "The file was opened in read only mode.  It can't be appended."},
      {"a file not made beside its name", LabelSheetFailureText(FileNotCreatedError(kSheet), kSheet), kNotCreated},
      {"a failure of the desktop", LabelSheetFailureText(WhatException("The counter overflows."), kSheet),
       "The counter overflows."},
      {"memory", LabelSheetEscapedFailureText(std::make_exception_ptr(std::bad_alloc())),
       "There was not enough memory to write the label sheet. Close other programs, or ask for fewer labels."},
      {"a fault", LabelSheetEscapedFailureText(std::make_exception_ptr(std::out_of_range("vector"))),
       "Numbrell stopped what it was doing after a failure it did not expect. Try again; if it fails again, restart "
       "Numbrell. (vector)"},
  };
  // EXPECT_EQ lets every row run even after a mismatch, and the row's name tells which failure was
  // worded wrongly.
  for (const auto& c : cases) EXPECT_EQ(c.text, c.told) << c.name;
}

}  // namespace
}  // namespace deskmill
