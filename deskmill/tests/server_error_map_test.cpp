/*
 * Checks how MapServerError turns a server response's error code and notes into one of the
 * desktop's exception classes, and that those classes keep their texts, codes and common root.
 * ErrorResponse builds a response with one code and a set of notes. Map runs MapServerError on it
 * and reduces whatever it throws to an Outcome of class name and text, which the table test
 * compares row by row. The other tests pin NoteSuffix, the cancel exception's place outside
 * std::exception, and the base class of each failure type.
 */
#include "deskmill/src/core/pool/server_error_map.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "cosforge/src/errors.h"
#include "deskmill/src/core/app/exceptions.h"
#include "deskmill/src/core/documents/document_insert.h"
#include "deskmill/src/core/fonts/font_metrics.h"
#include "deskmill/src/core/numbering/stamp_job.h"
#include "deskmill/src/core/pages/document_list_files.h"
#include "deskmill/src/core/templates/template_counters.h"

namespace deskmill {
namespace {

using Notes = std::map<std::string, std::string>;

// The cast lets the table send codes outside the enum, such as -1 and 0x7fffffff, which must map
// to no exception.
numbrell::ResponseWrapper ErrorResponse(int code, const Notes& notes) {
  numbrell::ResponseWrapper response;
  response.set_request_id("7");
  numbrell::Error* const error = response.mutable_error();
  error->set_error_code(static_cast<numbrell::ErrorCode>(code));
  for (const auto& [key, value] : notes) (*error->mutable_notes())[key] = value;
  return response;
}

// What MapServerError did: the class it threw, by name, and the text; "none" when it
// returned.
struct Outcome {
  std::string thrown;
  std::string text;
  // Defaulted equality lets EXPECT_EQ compare whole outcomes, and the stream operator below prints
  // a mismatch as the class name and the quoted text.
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  return out << outcome.thrown << " \"" << outcome.text << "\"";
}

// Only the six classes below are caught, so any other exception leaves this function and fails the
// running test. A normal return is reported as "none".
Outcome Map(const numbrell::ResponseWrapper& response) {
  try {
    MapServerError(response);
    return {"none", ""};
  } catch (const UnreadableDocumentException& e) {
    return {"UnreadableDocumentException", e.what()};
  } catch (const FileEncryptedException& e) {
    return {"FileEncryptedException", e.what()};
  } catch (const PermissionDeniedException& e) {
    return {"PermissionDeniedException", e.what()};
  } catch (const InternalErrorException& e) {
    return {"InternalErrorException", e.what()};
  } catch (const DeviceErrorException& e) {
    return {"DeviceErrorException", e.what()};
  } catch (const TiffHistoryException& e) {
    return {"TiffHistoryException", e.what()};
  }
}

const Notes kNone;
// The message ends in CRLF, so the outcomes show the note is appended as it stands after a CRLF of
// its own: "The file is corrupt." becomes "The file is corrupt.\r\ndisk says no\r\n".
const Notes kMessage = {{"message", "disk says no\r\n"}};
// Every note the server ever sends, so that a code that must ignore some shows it.
const Notes kAll = {{"message", "disk says no\r\n"},
                    {"uri", "/nbl/frobnicate"},
                    {"feature", "JBIG2 streams"},
                    {"explanation", "missing file_path"}};

// Codes 0, 2, 4 and 6 append the message note. Codes 1, 3, 5, 10 and 11 ignore every note. Codes
// 7, 8 and 9 append the uri, feature or explanation note after a label, or nothing when it is
// absent. Code 12 is the message note alone. Code 13 and codes outside the enum throw nothing.
TEST(MapServerError, EveryCodeWithAndWithoutItsNotes) {
  const struct {
    int code;
    const Notes& notes;
    Outcome expected;
  } cases[] = {
      {0, kNone, {"UnreadableDocumentException", "The file is corrupt."}},
      {0, kMessage, {"UnreadableDocumentException", "The file is corrupt.\r\ndisk says no\r\n"}},
      {1, kNone, {"FileEncryptedException", "The file is encrypted and cannot be modified."}},
      {1, kAll, {"FileEncryptedException", "The file is encrypted and cannot be modified."}},
      {2, kNone,
       {"PermissionDeniedException", "The operating system denied you permission to read or write the file."}},
      {2, kMessage,
       {"PermissionDeniedException",
        "The operating system denied you permission to read or write the file.\r\ndisk says no\r\n"}},
      {3, kNone, {"UnreadableDocumentException", "The file was not found."}},
      {3, kAll, {"UnreadableDocumentException", "The file was not found."}},
      {4, kNone, {"InternalErrorException", "Internal error."}},
      {4, kMessage, {"InternalErrorException", "Internal error.\r\ndisk says no\r\n"}},
      {5, kNone, {"DeviceErrorException", "There was a problem reading from or writing to the device."}},
      {5, kAll, {"DeviceErrorException", "There was a problem reading from or writing to the device."}},
      {6, kNone, {"UnreadableDocumentException", "The file format is not understood by this program."}},
      {6, kMessage,
       {"UnreadableDocumentException", "The file format is not understood by this program.\r\ndisk says no\r\n"}},
      {7, kAll, {"InternalErrorException", "Bad uri: /nbl/frobnicate"}},
      {7, kNone, {"InternalErrorException", "Bad uri: "}},
      {8, kAll, {"InternalErrorException", "Unimplemented feature: JBIG2 streams"}},
      {8, kNone, {"InternalErrorException", "Unimplemented feature: "}},
      {9, kAll, {"InternalErrorException", "Bad request: missing file_path"}},
      {9, kNone, {"InternalErrorException", "Bad request: "}},
      {10, kNone, {"TiffHistoryException", "The file has no stamp to undo."}},
      {10, kAll, {"TiffHistoryException", "The file has no stamp to undo."}},
      {11, kNone, {"InternalErrorException", "No pending save."}},
      {11, kAll, {"InternalErrorException", "No pending save."}},
      {12, kMessage, {"InternalErrorException", "disk says no\r\n"}},
      {12, kAll, {"InternalErrorException", "disk says no\r\n"}},
      {12, kNone, {"InternalErrorException", ""}},
      {13, kAll, {"none", ""}},
      {-1, kMessage, {"none", ""}},
      {0x7fffffff, kNone, {"none", ""}},
  };
  // The note count in the failure text tells which row of a code failed, since the three note sets
  // have 0, 1 and 4 entries.
  for (const auto& c : cases) {
    EXPECT_EQ(Map(ErrorResponse(c.code, c.notes)), c.expected)
        << "code " << c.code << " with " << c.notes.size() << " notes";
  }
}

// A response with no error set must pass without throwing, whether it is empty or carries another
// answer such as a page count.
TEST(MapServerError, ResponsesWithoutAnErrorPass) {
  numbrell::ResponseWrapper empty;
  EXPECT_EQ(Map(empty), (Outcome{"none", ""}));
  numbrell::ResponseWrapper counted;
  counted.mutable_count_pages()->set_page_count(3);
  EXPECT_EQ(Map(counted), (Outcome{"none", ""}));
}

// The suffix depends on the message note being present, not on its text: an empty message still
// adds the CRLF, while any other note adds nothing.
TEST(MapServerError, NoteSuffixAddsTheMessageNoteOnly) {
  numbrell::Error error;
  EXPECT_EQ(NoteSuffix("Base.", error), "Base.");
  (*error.mutable_notes())["uri"] = "/x";
  EXPECT_EQ(NoteSuffix("Base.", error), "Base.");
  (*error.mutable_notes())["message"] = "";
  EXPECT_EQ(NoteSuffix("Base.", error), "Base.\r\n");
}

// UserCanceledException does not derive from std::exception, so a handler for failures cannot
// swallow a cancel. The inner catch must be skipped and the outer one reached, and the
// static_assert holds that rule at compile time.
TEST(Exceptions, CancelPassesThroughHandlersOfFailures) {
  bool failure_handler_ran = false;
  bool cancel_arrived = false;
  try {
    try {
      throw UserCanceledException();
    } catch (const std::exception&) {
      failure_handler_ran = true;
    }
  } catch (const UserCanceledException&) {
    cancel_arrived = true;
  }
  EXPECT_FALSE(failure_handler_ran);
  EXPECT_TRUE(cancel_arrived);
  static_assert(!std::is_base_of_v<std::exception, UserCanceledException>);
}

// fromErrno keeps the errno as the code and formats the text as the system's message followed by
// "(os error N)". SystemErrorText gives an empty string for 0 and for a number the system does not
// know.
TEST(Exceptions, ClassesKeepTheirTextsAndCodes) {
  const IoException broken = IoException::fromErrno(EPIPE);
  EXPECT_EQ(broken.code(), 32u);
  EXPECT_STREQ(broken.what(), "Broken pipe (os error 32)");
  EXPECT_EQ(SystemErrorText(0), "");
  EXPECT_EQ(SystemErrorText(99999), "");
  EXPECT_EQ(SystemErrorText(2), "No such file or directory (os error 2)");

  const hxl::CreatePipeFailedException pipe("\\\\.\\pipe\\Numbrell-X");
  EXPECT_STREQ(pipe.what(), "Failed to create pipe \\\\.\\pipe\\Numbrell-X");
  // The process failure keeps its code 2 apart from its text, which names only the command line.
  const hxl::CreateProcessFailedException process("/opt/pagemill connect-to-server N", 2);
  EXPECT_STREQ(process.what(), "Failed to create process /opt/pagemill connect-to-server N");
  EXPECT_EQ(process.code(), 2u);

  // Both carried-text classes are WhatExceptions; the encrypted and device ones are not.
  static_assert(std::is_base_of_v<WhatException, PermissionDeniedException>);
  static_assert(std::is_base_of_v<WhatException, InternalErrorException>);
  static_assert(!std::is_base_of_v<WhatException, TiffHistoryException>);
}

// What the windows report: every failure the desktop program throws, and every answer
// of a server that holds an error, is one of its own exceptions.
TEST(Exceptions, EveryFailureOfTheDesktopHasOneRoot) {
  static_assert(std::is_base_of_v<DesktopException, WhatException>);
  static_assert(std::is_base_of_v<DesktopException, FileEncryptedException>);
  static_assert(std::is_base_of_v<DesktopException, DeviceErrorException>);
  static_assert(std::is_base_of_v<DesktopException, UnreadableDocumentException>);
  static_assert(std::is_base_of_v<DesktopException, TiffHistoryException>);
  static_assert(std::is_base_of_v<DesktopException, IoException>);
  static_assert(std::is_base_of_v<DesktopException, hxl::CreatePipeFailedException>);
  static_assert(std::is_base_of_v<DesktopException, hxl::CreateProcessFailedException>);
  static_assert(std::is_base_of_v<DesktopException, CounterOverflowError>);
  static_assert(std::is_base_of_v<DesktopException, InvalidDocumentNameError>);
  static_assert(std::is_base_of_v<DesktopException, DocumentListError>);
  static_assert(std::is_base_of_v<DesktopException, CheckUnavailable>);
  static_assert(std::is_base_of_v<DesktopException, SectionBoundsError>);
  static_assert(std::is_base_of_v<DesktopException, NoSuchBaseFontException>);
  // The loop treats Corrupt through OtherIoError as a contiguous range, and each code in it must
  // throw something under DesktopException even with no notes.
  for (int code = numbrell::Corrupt; code <= numbrell::OtherIoError; ++code)
    EXPECT_THROW(MapServerError(ErrorResponse(code, {})), DesktopException) << code;
}

}  // namespace
}  // namespace deskmill
