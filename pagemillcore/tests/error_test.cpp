/*
 * Checks how handler failures and refusals become protocol Error messages. Each file-system error
 * kind must map to one code, with the error's text as the only note "message". Each error chain
 * maps by its root, with every layer's text followed by CR LF in "message". Each conversion must
 * leave exactly one log record under the target pagemillcore::server::error. Refusals keep their
 * own note ("uri" or "explanation"), and an Error's display text is expected as the one-line
 * protobuf text format.
 */
#include "pagemillcore/src/answers/error.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "pdfkiln/src/pdferror.h"
#include "support/src/log.h"

namespace {

namespace error = pagemillcore::answers::error;
using pagemillcore::answers::HandlerFailure;
using pagemillcore::answers::Refusal;
using support::ErrorChain;
using support::IoError;
using support::IoKind;
using support::LogLevel;

// Protobuf map iteration order is unspecified, so the notes are copied into an ordered std::map.
// Whole note sets then compare with EXPECT_EQ and print sorted when a case fails.
std::map<std::string, std::string> notes_of(const numbrell::Error& e) {
  return {e.notes().begin(), e.notes().end()};
}

// One row of the kind table: the failure as built and the code it must be answered with.
struct IoCase {
  std::string name;
  IoError io_error;
  numbrell::ErrorCode code;
};

TEST(ProtocolError, FromIoErrorByKind) {
  // "already exists" has no kind of its own in these rows, so it is expected to fall to
  // OtherIoError, the same as an unexpected end.
  const std::vector<IoCase> cases = {
      {"not found", IoError::from_errno(ENOENT), numbrell::NotFound},
      {"permission denied", IoError::from_errno(EACCES), numbrell::Permission},
      {"invalid input", IoError::from_errno(EINVAL), numbrell::Corrupt},
      {"invalid data", IoError::with_kind(IoKind::InvalidData, "bad xref"), numbrell::Corrupt},
      {"unexpected end", IoError::unexpected_eof(), numbrell::OtherIoError},
      {"already exists", IoError::from_errno(EEXIST), numbrell::OtherIoError},
  };
  for (const IoCase& c : cases) {
    // SCOPED_TRACE puts the case name on any failure inside this pass of the loop.
    SCOPED_TRACE(c.name);
    const numbrell::Error converted = error::to_protocol(HandlerFailure::of_io_error(c.io_error));
    EXPECT_EQ(converted.error_code(), c.code);
    // The message note must be the only note, and it must hold the error's own text unchanged.
    EXPECT_EQ(notes_of(converted), (std::map<std::string, std::string>{{"message", c.io_error.message}}));
  }
  // Pins the platform text for ENOENT (errno 2) exactly as the note carries it.
  EXPECT_EQ(error::to_protocol(HandlerFailure::of_io_error(IoError::from_errno(ENOENT))).notes().at("message"),
            "No such file or directory (os error 2)");
}

// A file error is answered with its own code and text: the line is for a closer look.
TEST(ProtocolError, FromIoErrorLogsOneDebugLine) {
  // The capture collects the records written while it lives, so exactly one record means one line
  // per conversion.
  support::LogCapture capture;
  (void)error::to_protocol(HandlerFailure::of_io_error(IoError::from_errno(ENOENT)));
  ASSERT_EQ(capture.records().size(), 1u);
  EXPECT_EQ(capture.records()[0].level, LogLevel::Debug);
  EXPECT_EQ(capture.records()[0].target, "pagemillcore::server::error");
  // Expected shape: errno, kind name, quoted message, then the converted Error's display text.
  EXPECT_EQ(capture.records()[0].text,
            "from_io_error: IoError { errno: 2, kind: NotFound, message: \"No such file or directory "
            "(os error 2)\" } -> Error { error_code: NotFound, notes: {\"message\": \"No such file or "
            "directory (os error 2)\"} }");
}

struct ChainCase {
  std::string name;
  ErrorChain chain;
  numbrell::ErrorCode code;
  std::map<std::string, std::string> notes;
};

TEST(ProtocolError, FromAnyErrorByRoot) {
  const std::string not_found = "No such file or directory (os error 2)";
  // Under the context "stamp", this refusal's message must end in its own explanation "why", not
  // in the Error's full display text.
  const Refusal bad_request(Refusal::Kind::BadRequest, "why");
  // Each case shows which root decides the code. A PdfError adds "feature" only when a feature is
  // unimplemented. A Corrupt refusal without notes contributes an empty root line, so the message
  // is just "\r\n".
  const std::vector<ChainCase> cases = {
      {"file-system error under a context",
       ErrorChain(IoError::from_errno(ENOENT)).context("save_changes()"),
       numbrell::NotFound,
       {{"message", "save_changes()\r\n" + not_found + "\r\n"}}},
      {"unimplemented feature under two contexts",
       ErrorChain(pdfkiln::PdfError::unimplemented("/Filter /JBIG2Decode"))
           .context("load stream 4 0 R")
           .context("count_pages"),
       numbrell::Unimplemented,
       {{"feature", "/Filter /JBIG2Decode"},
        {"message",
         "count_pages\r\nload stream 4 0 R\r\n/Filter /JBIG2Decode is not implemented.  Please contact "
         "support.\r\n"}}},
      {"encrypted", ErrorChain(pdfkiln::PdfError::encrypted()), numbrell::Encrypted,
       {{"message", "The file is encrypted.\r\n"}}},
      {"type mismatch is corrupt", ErrorChain(pdfkiln::PdfError::type_mismatch("u32", "array")),
       numbrell::Corrupt, {{"message", "Type mismatch. Expected u32, found array.\r\n"}}},
      {"protocol error keeps code and notes, its explanation ends the message", ErrorChain(bad_request).context("stamp"),
       numbrell::BadRequest,
       {{"explanation", "why"},
        {"message", "stamp\r\nwhy\r\n"}}},
      {"protocol Corrupt without notes has an empty text", ErrorChain(Refusal(Refusal::Kind::Corrupt)),
       numbrell::Corrupt, {{"message", "\r\n"}}},
      {"plain message is internal", ErrorChain::message("no fonts folder"), numbrell::Internal,
       {{"message", "no fonts folder\r\n"}}},
      {"a message of its own replaces the io text", ErrorChain(IoError::unexpected_eof()),
       numbrell::OtherIoError, {{"message", "failed to fill whole buffer\r\n"}}},
  };
  for (const ChainCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each chain is copied into a failure, so the cases stay unchanged across passes.
    const numbrell::Error converted = error::to_protocol(HandlerFailure::of_chain(c.chain));
    EXPECT_EQ(converted.error_code(), c.code);
    EXPECT_EQ(notes_of(converted), c.notes);
  }
}

// Once, at DEBUG over a file error as from_io_error, at ERROR over any other root.
TEST(ProtocolError, FromAnyErrorLogsTheChainOnce) {
  // Each case sets its own expected level: DEBUG for a file-error root, ERROR otherwise.
  const struct {
    ErrorChain chain;
    LogLevel level;
    std::string text;
  } cases[] = {
      {ErrorChain(IoError::from_errno(ENOENT)).context("save_changes()"), LogLevel::Debug,
       "save_changes()\r\nNo such file or directory (os error 2)\r\n"},
      {ErrorChain(pdfkiln::PdfError::type_mismatch("u32", "array")).context("count_pages"), LogLevel::Error,
       "count_pages\r\nType mismatch. Expected u32, found array.\r\n"},
      {ErrorChain::message("no fonts folder"), LogLevel::Error, "no fonts folder\r\n"},
  };
  for (const auto& c : cases) {
    // A new capture for each case keeps one case's records out of the next case's count.
    support::LogCapture capture;
    (void)error::to_protocol(HandlerFailure::of_chain(c.chain));
    ASSERT_EQ(capture.records().size(), 1u) << c.text;
    EXPECT_EQ(capture.records()[0].level, c.level) << c.text;
    EXPECT_EQ(capture.records()[0].target, "pagemillcore::server::error");
    EXPECT_EQ(capture.records()[0].text, c.text);
  }
}

TEST(ProtocolError, Constructors) {
  // An Error of code Corrupt with no notes is expected to serialize to no bytes at all.
  EXPECT_EQ(error::to_protocol(Refusal(Refusal::Kind::Corrupt)).SerializeAsString(), "");
  const numbrell::Error uri = error::to_protocol(Refusal(Refusal::Kind::NoSuchUri, "/nbl/SAVE"));
  EXPECT_EQ(uri.error_code(), numbrell::NoSuchUri);
  EXPECT_EQ(notes_of(uri), (std::map<std::string, std::string>{{"uri", "/nbl/SAVE"}}));
  const numbrell::Error font = error::to_protocol(Refusal(Refusal::Kind::BadRequest, "Arial"));
  EXPECT_EQ(notes_of(font), (std::map<std::string, std::string>{{"explanation", "Arial"}}));
}

TEST(ProtocolError, DisplayTextIsOneLineTextFormat) {
  EXPECT_EQ(describe_error(Refusal(Refusal::Kind::UnknownFileFormat)), "error_code: UnknownFileFormat");
  EXPECT_EQ(describe_error(Refusal(Refusal::Kind::Corrupt)), "");
  // CR LF, double quotes and a non-ASCII letter are included together: the expected text escapes
  // the first two and leaves é as it is.
  const IoError not_found = IoError::with_kind(IoKind::NotFound, "line\r\n\"é\"");
  EXPECT_EQ(numbrell::describe_error(error::to_protocol(HandlerFailure::of_io_error(not_found))),
            "error_code: NotFound notes { key: \"message\" value: \"line\\r\\n\\\"é\\\"\" }");
}

}  // namespace
