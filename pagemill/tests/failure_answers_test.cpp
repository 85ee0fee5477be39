// What the client is told of a handler's failure, by the road the failure took: a
// refusal of the handler's own, a file-system error, or a chain of texts over any root.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "pagemill/src/server/dispatch.h"
#include "pagemillcore/src/answers/failure.h"
#include "pdfkiln/src/pdferror.h"
#include "protocol/src/os_string.h"
#include "support/src/log.h"

namespace pagemill::server {
namespace {

using pagemillcore::answers::HandlerFailure;
using pagemillcore::answers::Refusal;
using support::ErrorChain;
using support::IoError;
using support::IoKind;
using Notes = std::map<std::string, std::string>;
using Counted = common::HandlerResult<numbrell::CountPagesResponse>;

// The text IoError gives for ENOENT; the chain rows put it after their context lines.
const std::string kNotFound = "No such file or directory (os error 2)";

// The error of the reply that dispatch gives when counting fails with `failure`, and
// the lines that telling it wrote meanwhile.
struct Told {
  numbrell::Error error;
  std::vector<support::LogRecord> failure_lines;
};

// Dispatches a count-pages request whose handler returns `failure`, and keeps only the log records
// with target pagemillcore::server::error, which are the lines written about the failure.
Told told(const std::function<Counted()>& failure) {
  Handlers handlers;
  // failure is captured by reference, which holds because handlers and the dispatch both end
  // within this call.
  handlers.count_pages = [&failure](const numbrell::CountPagesRequest&) { return failure(); };
  numbrell::RequestWrapper request;
  request.set_uri("/nbl/countpages");
  request.mutable_count_pages()->set_allocated_file_path(
      protocol::os_string_box_from_path("/d/a.pdf").release());
  ServerState state;
  support::LogCapture capture;
  const std::optional<std::string> bytes = dispatch(state, handlers, std::move(request));
  numbrell::ResponseWrapper reply;
  // The && keeps *bytes from being read when dispatch returns nothing; the check then fails and
  // reply stays empty.
  EXPECT_TRUE(bytes && reply.ParseFromString(*bytes));
  EXPECT_TRUE(reply.has_error());
  std::vector<support::LogRecord> failure_lines;
  for (const support::LogRecord& record : capture.records())
    if (record.target == "pagemillcore::server::error") failure_lines.push_back(record);
  return {reply.error(), failure_lines};
}

// Adds a saved_as note after the failure is built, so rows can check that it reaches the reply
// beside the other notes.
Counted with_saved_as(HandlerFailure failure) {
  failure.add_note("saved_as", "/d/a.pdf");
  return failure;
}

// One case: a label for the trace, the handler's failure, and the code and the complete note map
// the reply must carry.
struct Row {
  std::string name;
  std::function<Counted()> failure;
  numbrell::ErrorCode code;
  Notes notes;
};

TEST(FailureAnswers, EveryRoadKeepsItsCodeNotesAndTexts) {
  // A refusal files its text under the note its kind uses (message for OtherIoError, explanation
  // for BadRequest, feature for Unimplemented), and Corrupt alone carries none; an io error's kind
  // gives the code (ENOENT NotFound, EACCES Permission, InvalidData Corrupt, anything else
  // OtherIoError); a chain writes each context and then its root, one per line, each ending in
  // \r\n.
  const std::vector<Row> rows = {
      {"refusal alone", [] { return Counted(Refusal(Refusal::Kind::UnknownFileFormat)); },
       numbrell::UnknownFileFormat, {}},
      {"refusal of the default code", [] { return Counted(Refusal(Refusal::Kind::Corrupt)); }, numbrell::Corrupt,
       {}},
      {"refusal with a message",
       [] { return Counted(Refusal(Refusal::Kind::OtherIoError, "changed since stamped")); },
       numbrell::OtherIoError, {{"message", "changed since stamped"}}},
      {"refusal with an explanation", [] { return Counted(Refusal(Refusal::Kind::BadRequest, "nothing to do")); },
       numbrell::BadRequest, {{"explanation", "nothing to do"}}},
      {"refusal with a feature",
       [] { return Counted(Refusal(Refusal::Kind::Unimplemented, "object numbers above 8")); },
       numbrell::Unimplemented, {{"feature", "object numbers above 8"}}},
      {"io error not found", [] { return Counted(HandlerFailure::of_io_error(IoError::from_errno(ENOENT))); },
       numbrell::NotFound, {{"message", kNotFound}}},
      {"io error permission", [] { return Counted(HandlerFailure::of_io_error(IoError::from_errno(EACCES))); },
       numbrell::Permission, {{"message", "Permission denied (os error 13)"}}},
      {"io error invalid data",
       [] { return Counted(HandlerFailure::of_io_error(IoError::with_kind(IoKind::InvalidData, "bad xref"))); },
       numbrell::Corrupt, {{"message", "bad xref"}}},
      {"io error of another kind", [] { return Counted(HandlerFailure::of_io_error(IoError::from_errno(EEXIST))); },
       numbrell::OtherIoError, {{"message", "File exists (os error 17)"}}},
      {"io error with the saved path",
       [] { return with_saved_as(HandlerFailure::of_io_error(IoError::from_errno(EEXIST))); }, numbrell::OtherIoError,
       {{"message", "File exists (os error 17)"}, {"saved_as", "/d/a.pdf"}}},
      {"io error as a chain without context",
       [] { return Counted(HandlerFailure::of_chain(ErrorChain(IoError::from_errno(ENOENT)))); }, numbrell::NotFound,
       {{"message", kNotFound + "\r\n"}}},
      {"io error as a chain under a context",
       [] {
         // Putting the same io error in a chain keeps its code, but the message note becomes the
         // chain's text rather than the bare error text.
         return Counted(HandlerFailure::of_chain(ErrorChain(IoError::from_errno(ENOENT)).context("save_changes()")));
       },
       numbrell::NotFound, {{"message", "save_changes()\r\n" + kNotFound + "\r\n"}}},
      {"io error as a chain with the saved path",
       [] {
         // saved_as joins a chain's message as its own note; the rename context is only text and
         // does not change the code.
         return with_saved_as(
             HandlerFailure::of_chain(ErrorChain(IoError::from_errno(EEXIST)).context("rename(/d/a.pdf, /d/b.pdf)")));
       },
       numbrell::OtherIoError,
       {{"message", "rename(/d/a.pdf, /d/b.pdf)\r\nFile exists (os error 17)\r\n"}, {"saved_as", "/d/a.pdf"}}},
      {"pdf error unimplemented under two contexts",
       [] {
         // An unimplemented PdfError keeps its own text under feature, while message lists both
         // contexts, outermost first, then the error's full sentence.
         return Counted(HandlerFailure::of_chain(ErrorChain(pdfkiln::PdfError::unimplemented("/Filter /JBIG2Decode"))
                                                  .context("load stream 4 0 R")
                                                  .context("count_pages")));
       },
       numbrell::Unimplemented,
       {{"feature", "/Filter /JBIG2Decode"},
        {"message",
         "count_pages\r\nload stream 4 0 R\r\n/Filter /JBIG2Decode is not implemented.  Please contact "
         "support.\r\n"}}},
      {"pdf error encrypted",
       [] { return Counted(HandlerFailure::of_chain(ErrorChain(pdfkiln::PdfError::encrypted()))); },
       numbrell::Encrypted, {{"message", "The file is encrypted.\r\n"}}},
      {"pdf error of mismatched types",
       [] { return Counted(HandlerFailure::of_chain(ErrorChain(pdfkiln::PdfError::type_mismatch("u32", "array")))); },
       numbrell::Corrupt, {{"message", "Type mismatch. Expected u32, found array.\r\n"}}},
      {"refusal under a context ends with its explanation",
       [] {
         // A refusal inside a chain keeps its explanation note, and the explanation is also the
         // last line of the message.
         return Counted(
             HandlerFailure::of_chain(ErrorChain(Refusal(Refusal::Kind::BadRequest, "why")).context("stamp")));
       },
       numbrell::BadRequest, {{"explanation", "why"}, {"message", "stamp\r\nwhy\r\n"}}},
      {"refusal under a context ends with its text form",
       [] {
         // With no explanation, the refusal appears in the message in its text form, which is the
         // code's name.
         return Counted(HandlerFailure::of_chain(
             ErrorChain(Refusal(Refusal::Kind::UnknownFileFormat)).context("ImageMagick could not identify x")));
       },
       numbrell::UnknownFileFormat,
       {{"message", "ImageMagick could not identify x\r\nerror_code: UnknownFileFormat\r\n"}}},
      {"refusal with a message under a context",
       [] {
         // With a message note, the text form includes the notes block; the refusal's own note
         // does not become the reply's message.
         return Counted(HandlerFailure::of_chain(
             ErrorChain(Refusal(Refusal::Kind::OtherIoError, "m")).context("ctx")));
       },
       numbrell::OtherIoError,
       {{"message", "ctx\r\nerror_code: OtherIoError notes { key: \"message\" value: \"m\" }\r\n"}}},
      {"refusal of the default code as a chain",
       [] { return Counted(HandlerFailure::of_chain(ErrorChain(Refusal(Refusal::Kind::Corrupt)))); },
       numbrell::Corrupt, {{"message", "\r\n"}}},
      {"plain message", [] { return Counted(HandlerFailure::of_chain(ErrorChain::message("no fonts folder"))); },
       numbrell::Internal, {{"message", "no fonts folder\r\n"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const numbrell::Error error = told(row.failure).error;
    EXPECT_EQ(error.error_code(), row.code);
    // Notes are compared as a whole map, so an extra note fails just as a missing one does.
    EXPECT_EQ(Notes(error.notes().begin(), error.notes().end()), row.notes);
  }
}

// A refusal is the answer itself; a failure from below is written once: a file error,
// answered with its own code and text, at DEBUG, anything else at ERROR.
TEST(FailureAnswers, AFailureFromBelowIsLoggedOnceAtErrorUnlessItIsAFileError) {
  // A refusal is the answer and writes no failure line.
  const Told refused = told([] { return Counted(Refusal(Refusal::Kind::UnknownFileFormat)); });
  EXPECT_TRUE(refused.failure_lines.empty());

  const Told io = told([] { return Counted(HandlerFailure::of_io_error(IoError::from_errno(ENOENT))); });
  ASSERT_EQ(io.failure_lines.size(), 1u);
  EXPECT_EQ(io.failure_lines[0].level, support::LogLevel::Debug);
  // A bare io error writes one DEBUG line showing the IoError and the Error it became.
  EXPECT_EQ(io.failure_lines[0].text,
            "from_io_error: IoError { errno: 2, kind: NotFound, message: \"" + kNotFound +
                "\" } -> Error { error_code: NotFound, notes: {\"message\": \"" + kNotFound + "\"} }");

  const Told chain = told([] {
    return Counted(HandlerFailure::of_chain(ErrorChain(IoError::from_errno(ENOENT)).context("save_changes()")));
  });
  ASSERT_EQ(chain.failure_lines.size(), 1u);
  EXPECT_EQ(chain.failure_lines[0].level, support::LogLevel::Debug);
  // For a chain the logged text is exactly the chain's message.
  EXPECT_EQ(chain.failure_lines[0].text, "save_changes()\r\n" + kNotFound + "\r\n");

  const Told fault = told([] { return Counted(HandlerFailure::of_chain(ErrorChain::message("no fonts folder"))); });
  ASSERT_EQ(fault.failure_lines.size(), 1u);
  // A failure that is no file error is written at ERROR.
  EXPECT_EQ(fault.failure_lines[0].level, support::LogLevel::Error);
  EXPECT_EQ(fault.failure_lines[0].text, "no fonts folder\r\n");
}

}  // namespace
}  // namespace pagemill::server
