#include "pagemill/src/stamp/save_pdf.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "pagemill/tests/protocol_error.h"
#include "pagemill/tests/undo_pdf_fixture.h"
#include "pdfkiln/src/cos/path_read.h"

namespace pagemill::server::testing {
namespace {

const RequestSpec kSaveStamp{.stamps = {stamp_spec("ABC-000001"), stamp_spec("ABC-000002")},
                         .num_begin = "ABC-000001",
                         .num_end = "ABC-000002"};

// A three-page document stamped with kStamp and saved, with its bytes from before and
// after the save.
struct SavedDocument {
  SavedDocument() {
    write_file(document, build_pdf({.pages = letter_pages(3)}));
    original = read_file(document);
    stamp_and_save(document, kSaveStamp);
    saved = read_file(document);
  }

  const ScratchFolder folder;
  const std::filesystem::path document = folder / "a.pdf";
  std::string original;
  std::string saved;
};

TEST(SavePdf, StampSaveUndoGivesBackTheSameBytes) {
  const SavedDocument stamped;
  const auto& [folder, document, original, saved] = stamped;
  EXPECT_EQ(saved.substr(0, original.size()), original);
  EXPECT_EQ(saved.substr(original.size(), common::UndoMarker::kSize), marker_text());
  EXPECT_NE(after_last_marker(saved).substr(0, 1), "%");
  EXPECT_EQ(qpdf_check(document).exit_code, 0) << qpdf_check(document).output;

  auto undone = undo(document);
  ASSERT_TRUE(undone.ok()) << protocol_error(undone).DebugString();
  EXPECT_FALSE(undone.value().has_new_file_path());
  EXPECT_EQ(read_file(document), original);
}

// Our update goes behind the original's bytes as they are, whatever they end in: some
// writers leave junk behind their "%%EOF", a scanner's file may be cut off before it,
// a copy may be padded with NULs. Each page shows its number, and undo gives back every
// byte, also of a save cut off anywhere behind its whole marker.
TEST(SavePdf, AnOriginalWithAnyTailIsUndoneToItsBytes) {
  const std::string whole = build_pdf({.pages = letter_pages(2)});
  const std::string before_end = whole.substr(0, whole.rfind("%%EOF"));
  struct Case {
    const char* name;
    std::string original;
  };
  const Case cases[] = {
      {"a few words of junk behind %%EOF", whole + "potato salad"},
      {"2 KB of junk behind %%EOF", whole + std::string(2048, 'j')},
      {"1 MB of NULs behind %%EOF", whole + std::string(1 << 20, '\0')},
      {"cut off before %%EOF", before_end},
      {"cut off within %%EOF", before_end + "%%EO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScratchFolder folder;
    const std::filesystem::path document = folder / "a.pdf";
    write_file(document, c.original);
    stamp_and_save(document, kSaveStamp);
    if (HasFatalFailure()) return;
    EXPECT_NE(qpdf_check(document).exit_code, 2) << qpdf_check(document).output;
    EXPECT_EQ(page_text(document, 1, 1), "ABC-000001");
    EXPECT_EQ(page_text(document, 2, 2), "ABC-000002");
    const std::string saved = read_file(document);

    const std::size_t marker_end = c.original.size() + common::UndoMarker::kSize;
    for (const std::size_t length : {marker_end, (marker_end + saved.size()) / 2, saved.size() - 3}) {
      write_file(document, saved.substr(0, length));
      auto undone = undo(document);
      ASSERT_TRUE(undone.ok()) << "cut at " << length << ": " << protocol_error(undone).DebugString();
      EXPECT_EQ(read_file(document), c.original) << "cut at " << length;
    }

    write_file(document, saved);
    auto undone = undo(document);
    ASSERT_TRUE(undone.ok()) << protocol_error(undone).DebugString();
    EXPECT_FALSE(undone.value().has_new_file_path());
    EXPECT_EQ(read_file(document), c.original);
  }
}

// An original cut off right behind its "startxref" offset does not open (the offset
// has no end): the stamp is refused, the file untouched.
TEST(SavePdf, AnOriginalCutOffWithinItsLastLineIsRefusedUntouched) {
  const ScratchFolder folder;
  const std::filesystem::path document = folder / "a.pdf";
  const std::string whole = build_pdf({.pages = letter_pages(2)});
  const std::string original = whole.substr(0, whole.rfind("\n%%EOF"));
  write_file(document, original);
  const auto stamped = stamp(document, kSaveStamp);
  ASSERT_FALSE(stamped.ok());
  EXPECT_EQ(protocol_error(stamped).error_code(), numbrell::Corrupt);
  EXPECT_EQ(read_file(document), original);
}

// A save cut off by a crash leaves part of its marker or update behind the original;
// wherever the cut falls (from the marker's second byte on: its first alone is one more
// line end), undo gives back the bytes from before the save.
TEST(SavePdf, UndoOfAnUpdateCutOffAnywhereGivesBackTheOriginal) {
  const SavedDocument stamped;
  const auto& [folder, document, original, saved] = stamped;

  const std::size_t end_mark = saved.rfind("%%EOF");
  for (std::size_t length = original.size() + 2; length < end_mark + 5;
       length += (end_mark - length > 64 && length > original.size() + common::UndoMarker::kSize ? 97 : 1)) {
    write_file(document, saved.substr(0, length));
    auto undone = undo(document);
    ASSERT_TRUE(undone.ok()) << "cut at " << length << ": " << protocol_error(undone).DebugString();
    EXPECT_EQ(read_file(document), original) << "cut at " << length;
  }
}

TEST(SavePdf, RenamingSaveRecordsTheOldNameAndUndoGivesItBack) {
  const ScratchFolder folder;
  const auto a = folder / "a.pdf";
  const auto b = folder / "b.pdf";
  write_file(a, build_pdf({.pages = letter_pages(2)}));
  const std::string original = read_file(a);

  stamp_and_save(a, kSaveStamp, b);
  ASSERT_FALSE(std::filesystem::exists(a));
  const std::string saved = read_file(b);
  EXPECT_EQ(after_last_marker(saved).substr(0, 22), "% File Renamed: a.pdf\n");
  EXPECT_EQ(qpdf_check(b).exit_code, 0) << qpdf_check(b).output;
  auto opened = pdfkiln::cos::Document::open(b);
  ASSERT_TRUE(opened.ok());
  auto recorded = pdfkiln::cos::get_text_at_path(opened.value(), opened.value().trailer(),
                                                 {"Root", "PieceInfo", "Numbrell", "FileName"});
  ASSERT_TRUE(recorded.ok());
  EXPECT_EQ(recorded.value(), "a.pdf");

  auto undone = undo(b);
  ASSERT_TRUE(undone.ok()) << protocol_error(undone).DebugString();
  ASSERT_TRUE(undone.value().has_new_file_path());
  EXPECT_EQ(protocol::path_from_os_string(undone.value().new_file_path()), a);
  EXPECT_EQ(read_file(a), original);
  EXPECT_FALSE(std::filesystem::exists(b));
}

// A name the client sent with a lone surrogate: the note and the record hold one
// replacement character where the client named one character.
TEST(SavePdf, ALoneSurrogateInTheOldNameIsOneReplacementCharacter) {
  const ScratchFolder folder;
  const auto a = folder / "a\xED\xA0\x80.pdf";
  write_file(a, build_pdf({.pages = letter_pages(1)}));

  stamp_and_save(a, kStamp, folder / "b.pdf");
  EXPECT_TRUE(after_last_marker(read_file(folder / "b.pdf")).starts_with("% File Renamed: a\xEF\xBF\xBD.pdf\n"));
  auto opened = pdfkiln::cos::Document::open(folder / "b.pdf");
  ASSERT_TRUE(opened.ok());
  auto recorded = pdfkiln::cos::get_text_at_path(opened.value(), opened.value().trailer(),
                                                 {"Root", "PieceInfo", "Numbrell", "FileName"});
  ASSERT_TRUE(recorded.ok());
  EXPECT_EQ(recorded.value(), "a\xEF\xBF\xBD.pdf");
}

TEST(SavePdf, TargetThatIsTheDocumentItselfSavesInPlace) {
  const ScratchFolder folder;
  const auto document = folder / "a.pdf";
  write_file(document, build_pdf({.pages = letter_pages(1)}));
  ASSERT_EQ(::link(document.c_str(), (folder / "same.pdf").c_str()), 0);

  stamp_and_save(document, kSaveStamp, folder / "same.pdf");
  EXPECT_TRUE(std::filesystem::exists(document));
  EXPECT_NE(after_last_marker(read_file(document)).substr(0, 1), "%");
}

TEST(SavePdf, TwoSavesAreUndoneOneAfterTheOther) {
  const ScratchFolder folder;
  const auto document = folder / "a.pdf";
  write_file(document, build_pdf({.pages = letter_pages(2)}));
  const std::string original = read_file(document);
  stamp_and_save(document, kSaveStamp);
  const std::string first = read_file(document);
  stamp_and_save(document, {.stamps = {dodge_spec("SECOND")}});
  EXPECT_EQ(qpdf_check(document).exit_code, 0) << qpdf_check(document).output;

  ASSERT_TRUE(undo(document).ok());
  EXPECT_EQ(read_file(document), first);
  ASSERT_TRUE(undo(document).ok());
  EXPECT_EQ(read_file(document), original);
}

// A rename that cannot reach its target is found out before the update is written, as
// a target that holds another file is: the document stays as it was.
TEST(SavePdf, ATargetOutOfARenamesReachIsRefusedBeforeAnythingIsWritten) {
  const ScratchFolder folder;
  write_file(folder / "plain-file", "not a folder");
  struct Case {
    const char* name;
    std::filesystem::path target;
    numbrell::ErrorCode code;
    std::string message;
  };
  const Case cases[] = {
      {"missing folder", folder / "missing-folder" / "b.pdf", numbrell::NotFound,
       (folder / "missing-folder").string() + ": No such file or directory"},
      {"a file for a folder", folder / "plain-file" / "b.pdf", numbrell::OtherIoError, "Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto document = folder / "a.pdf";
    write_file(document, build_pdf({.pages = letter_pages(1)}));
    const std::string original = read_file(document);
    auto stamped = stamp(document, kSaveStamp);
    ASSERT_TRUE(stamped.ok());
    auto saved =
        stamp::save_pdf(std::get<common::PendingSave::Pdf>(std::move(stamped).value().pending.result), c.target);
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(protocol_error(saved).error_code(), c.code) << protocol_error(saved).DebugString();
    EXPECT_NE(protocol_error(saved).notes().at("message").find(c.message), std::string::npos)
        << protocol_error(saved).notes().at("message");
    EXPECT_FALSE(protocol_error(saved).notes().contains("saved_as"));
    EXPECT_EQ(read_file(document), original);
  }
}

TEST(SavePdf, RenamingAFileWhoseNameHoldsALineBreakIsRefusedUntouched) {
  for (const std::string name : {"a\nb.pdf", "a\rb.pdf"}) {
    const ScratchFolder folder;
    const auto document = folder / name;
    write_file(document, build_pdf({.pages = letter_pages(1)}));
    const std::string original = read_file(document);
    auto stamped = stamp(document, kSaveStamp);
    ASSERT_TRUE(stamped.ok());
    auto saved = stamp::save_pdf(std::get<common::PendingSave::Pdf>(std::move(stamped).value().pending.result),
                                 folder / "b.pdf");
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(protocol_error(saved).error_code(), numbrell::BadRequest);
    EXPECT_FALSE(protocol_error(saved).notes().contains("saved_as"));
    EXPECT_EQ(read_file(document), original);
    EXPECT_FALSE(std::filesystem::exists(folder / "b.pdf"));
  }
}

}  // namespace
}  // namespace pagemill::server::testing
