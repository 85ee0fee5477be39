#include "pagemill/src/stamp/save_pdf.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "pagemill/tests/undo_pdf_fixture.h"
#include "pdfkiln/src/cos/path_read.h"

namespace pagemill::server::testing {
namespace {

const RequestSpec kStamp{.stamps = {stamp_spec("ABC-000001"), stamp_spec("ABC-000002")},
                         .num_begin = "ABC-000001",
                         .num_end = "ABC-000002"};

// A three-page document stamped with kStamp and saved, with its bytes from before and
// after the save.
struct SavedDocument {
  SavedDocument() {
    write_file(document, build_pdf({.pages = letter_pages(3)}));
    original = read_file(document);
    stamp_and_save(document, kStamp);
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
  EXPECT_EQ(saved.substr(original.size(), UndoMarker::kSize), marker_text());
  EXPECT_NE(after_last_marker(saved).substr(0, 1), "%");
  EXPECT_EQ(qpdf_check(document).exit_code, 0) << qpdf_check(document).output;

  auto undone = undo(document);
  ASSERT_TRUE(undone.ok()) << undone.error().DebugString();
  EXPECT_FALSE(undone.value().has_new_file_path());
  EXPECT_EQ(read_file(document), original);
}

// Some writers leave junk behind their "%%EOF"; our update goes behind it, and undo
// still gives back every byte.
TEST(SavePdf, AnOriginalWithJunkBehindItsEndIsUndoneToItsBytes) {
  const ScratchFolder folder;
  const std::filesystem::path document = folder / "a.pdf";
  write_file(document, build_pdf({.pages = letter_pages(2)}) + "potato salad");
  const std::string original = read_file(document);
  stamp_and_save(document, kStamp);
  EXPECT_EQ(qpdf_check(document).exit_code, 0) << qpdf_check(document).output;

  auto undone = undo(document);
  ASSERT_TRUE(undone.ok()) << undone.error().DebugString();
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
       length += (end_mark - length > 64 && length > original.size() + UndoMarker::kSize ? 97 : 1)) {
    write_file(document, saved.substr(0, length));
    auto undone = undo(document);
    ASSERT_TRUE(undone.ok()) << "cut at " << length << ": " << undone.error().DebugString();
    EXPECT_EQ(read_file(document), original) << "cut at " << length;
  }
}

TEST(SavePdf, RenamingSaveRecordsTheOldNameAndUndoGivesItBack) {
  const ScratchFolder folder;
  const auto a = folder / "a.pdf";
  const auto b = folder / "b.pdf";
  write_file(a, build_pdf({.pages = letter_pages(2)}));
  const std::string original = read_file(a);

  stamp_and_save(a, kStamp, b);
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
  ASSERT_TRUE(undone.ok()) << undone.error().DebugString();
  ASSERT_TRUE(undone.value().has_new_file_path());
  EXPECT_EQ(pagemillcore::server::path_from_os_string(undone.value().new_file_path()), a);
  EXPECT_EQ(read_file(a), original);
  EXPECT_FALSE(std::filesystem::exists(b));
}

TEST(SavePdf, TargetThatIsTheDocumentItselfSavesInPlace) {
  const ScratchFolder folder;
  const auto document = folder / "a.pdf";
  write_file(document, build_pdf({.pages = letter_pages(1)}));
  ASSERT_EQ(::link(document.c_str(), (folder / "same.pdf").c_str()), 0);

  stamp_and_save(document, kStamp, folder / "same.pdf");
  EXPECT_TRUE(std::filesystem::exists(document));
  EXPECT_NE(after_last_marker(read_file(document)).substr(0, 1), "%");
}

TEST(SavePdf, TwoSavesAreUndoneOneAfterTheOther) {
  const ScratchFolder folder;
  const auto document = folder / "a.pdf";
  write_file(document, build_pdf({.pages = letter_pages(2)}));
  const std::string original = read_file(document);
  stamp_and_save(document, kStamp);
  const std::string first = read_file(document);
  stamp_and_save(document, {.stamps = {dodge_spec("SECOND")}});
  EXPECT_EQ(qpdf_check(document).exit_code, 0) << qpdf_check(document).output;

  ASSERT_TRUE(undo(document).ok());
  EXPECT_EQ(read_file(document), first);
  ASSERT_TRUE(undo(document).ok());
  EXPECT_EQ(read_file(document), original);
}

TEST(SavePdf, FailedRenameKeepsTheSavedFileUnderItsName) {
  const ScratchFolder folder;
  const auto document = folder / "a.pdf";
  write_file(document, build_pdf({.pages = letter_pages(1)}));
  auto stamped = stamp(document, kStamp);
  ASSERT_TRUE(stamped.ok());
  const auto target = folder / "missing-folder" / "b.pdf";
  auto saved = save_pdf(std::get<PendingSave::Pdf>(std::move(stamped).value().pending.result), target);
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error().error_code(), numbrell::NotFound);
  EXPECT_EQ(saved.error().notes().at("message").rfind("rename(" + document.string() + ", " + target.string() + ")\r\n", 0),
            0u)
      << saved.error().notes().at("message");
  // The client learns that the document holds its stamps under the name it kept.
  EXPECT_EQ(saved.error().notes().at("saved_as"), document.string());
  EXPECT_EQ(qpdf_check(document).exit_code, 0);
}

TEST(SavePdf, RenamingAFileWhoseNameHoldsALineBreakIsRefusedUntouched) {
  for (const std::string name : {"a\nb.pdf", "a\rb.pdf"}) {
    const ScratchFolder folder;
    const auto document = folder / name;
    write_file(document, build_pdf({.pages = letter_pages(1)}));
    const std::string original = read_file(document);
    auto stamped = stamp(document, kStamp);
    ASSERT_TRUE(stamped.ok());
    auto saved = save_pdf(std::get<PendingSave::Pdf>(std::move(stamped).value().pending.result), folder / "b.pdf");
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().error_code(), numbrell::BadRequest);
    EXPECT_FALSE(saved.error().notes().contains("saved_as"));
    EXPECT_EQ(read_file(document), original);
    EXPECT_FALSE(std::filesystem::exists(folder / "b.pdf"));
  }
}

}  // namespace
}  // namespace pagemill::server::testing
