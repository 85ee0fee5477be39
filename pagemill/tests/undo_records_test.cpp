/*
 * Drives undo_pdf_in_document directly on a PDF written by hand that holds every kind of record
 * stamping leaves. The tests check which entries undo removes, which it keeps, and how the
 * recorded file name decides whether the document is renamed. The shared document names a.pdf
 * while it sits at b.pdf, so a successful undo renames it. Other tests show that a bad recorded
 * name restores in place, that a name already taken stops the undo before anything is written, and
 * that a broken page tree answers Corrupt and leaves the file unchanged.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "pagemill/src/common/records.h"
#include "pagemill/src/undo/in_document.h"
#include "pagemill/tests/protocol_error.h"
#include "pdfkiln/src/cos/doc.h"
#include "pdfkiln/src/cos/path_read.h"
#include "pdfkiln/src/cos/stream.h"
#include "test_support/pdf_builder.h"
#include "protocol/src/os_string.h"
#include "test_support/stamp_fixture.h"

namespace pagemill::undo {
namespace {

namespace cos = pdfkiln::cos;

// A document as stamping leaves it, written by hand: the undo record with a stamp font,
// a label backup and the old file name, the Bates keys, a dodge-stamped page with its
// undo matrix beside another product's private data, and a page stamped without dodge.
std::string stamped_by_hand(const std::string& file_name) {
  pdfkiln::testing::PdfBuilder pdf;
  pdf.object(1, "<< /Type /Catalog /Pages 2 0 R /PieceInfo 8 0 R /PageLabels 10 0 R >>");
  pdf.object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
  // Page 3 was dodge-stamped. Undo must place its UndoMatrix before the old content and drop the
  // Numbrell entry, while the Other entry beside it stays.
  pdf.object(3,
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R /LastModified (D:1) "
             "/PieceInfo << /Numbrell << /Private << /UndoMatrix [2 0 0 2 -10 -20] >> /LastModified (D:1) >> "
             "/Other << /Private 1 >> >> /Resources << /Font << /NBLabc 7 0 R >> >> >>");
  // Page 4 has no Numbrell entry, so its Contents must stay the single reference 6 0 R.
  pdf.object(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 6 0 R >>");
  // The Length of 10 is the byte count of "0 0 1 1 re".
  pdf.object(5, "<< /Length 10 >>\nstream\n0 0 1 1 re\nendstream");
  pdf.object(6, "<< /Length 10 >>\nstream\n0 0 2 2 re\nendstream");
  pdf.object(7, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  pdf.object(8, "<< /Numbrell 9 0 R /Other << /Data 1 >> >>");
  // In the record, object 7 is the stamp font to blank, the PageLabels entry is the backup that
  // replaces object 10's stamped labels, and FileName is the name to restore.
  pdf.object(9, "<< /Fonts [7 0 R] /PageLabels << /Nums [0 << /S /r >>] >> /FileName (" + file_name + ") >>");
  pdf.object(10, "<< /Nums [0 << /P (A-1) >> 1 << /P (A-2) >>] >>");
  // Undo removes the tolk_bates_ keys and keeps Title and ModDate.
  pdf.object(11, "<< /Title (Kept) /ModDate (D:1) /tolk_bates_NumBegin (A-1) /tolk_bates_NumEnd (A-2) "
                 "/tolk_bates_PagesStamped (1) >>");
  // /Size 12 covers object numbers 0 through 11.
  pdf.classic_section("/Size 12 /Root 1 0 R /Info 11 0 R");
  return pdf.text();
}

pagemillcore::answers::HandlerResult<numbrell::UndoResponse> undo_in_document(const std::filesystem::path& path) {
  // The file is opened for writing because undo appends its update to it. A failed open is
  // recorded by EXPECT_TRUE.
  auto file = pdfkiln::File::open(path, pdfkiln::OpenMode::ReadWrite);
  EXPECT_TRUE(file.ok());
  return undo_pdf_in_document(std::move(file).value(), path);
}

cos::Object at(cos::Document& document, cos::KeyPath path) {
  // The helper looks up the trailer path and then resolves a final indirect reference. On failure
  // it returns a default Object, so the comparison fails instead of the test stopping.
  auto value = cos::get_at_path(document, document.trailer(), path);
  EXPECT_TRUE(value.ok()) << path.display();
  return value.ok() ? document.resolve(value.value()).value() : cos::Object();
}

TEST(UndoRecords, EveryRecordIsTakenBackAndTheRestStays) {
  const test_support::ScratchFolder folder;
  const auto document_path = folder.path() / "b.pdf";
  const std::string stamped = stamped_by_hand("a.pdf");
  test_support::write_file(document_path, stamped);

  auto answer = undo_in_document(document_path);
  ASSERT_TRUE(answer.ok()) << protocol_error(answer).DebugString();
  const auto restored = folder.path() / "a.pdf";
  EXPECT_EQ(protocol::path_from_os_string(answer.value().new_file_path()), restored);
  EXPECT_FALSE(std::filesystem::exists(document_path));
  const std::string undone = test_support::read_file(restored);
  // The stamped bytes stay as a prefix followed by a newline, so undo appended an update rather
  // than rewriting the file.
  ASSERT_EQ(undone.substr(0, stamped.size()), stamped);
  EXPECT_EQ(undone.substr(stamped.size(), 1), "\n");
  EXPECT_EQ(std::system(("qpdf --check '" + restored.string() + "' >/dev/null").c_str()), 0);

  auto reopened = cos::Document::open(restored);
  ASSERT_TRUE(reopened.ok()) << reopened.error().text();
  cos::Document& document = reopened.value();
  const cos::Object info = at(document, {"Info"});
  // Only the Bates keys are gone, and the kept strings keep their parenthesised form.
  EXPECT_EQ(info, cos::Object(cos::Dictionary{{"ModDate", cos::Object::parens_string("D:1")},
                                              {"Title", cos::Object::parens_string("Kept")}}));
  // The catalog's PieceInfo keeps only Other once the Numbrell entry is removed.
  EXPECT_EQ(at(document, {"Root", "PieceInfo"}),
            cos::Object(cos::Dictionary{{"Other", cos::Dictionary{{"Data", 1}}}}));
  // PageLabels now equal the backup held in the record, not object 10's stamped labels.
  EXPECT_EQ(at(document, {"Root", "PageLabels"}), cos::Object(cos::Dictionary{{"Nums", cos::Array{0, cos::Dictionary{{"S", "r"}}}}}));
  const cos::Object font = document.resolve(cos::IndirectId{7, 0}).value();
  const cos::Object* encoding = font.as_dictionary()->get("Encoding");
  ASSERT_NE(encoding, nullptr);
  // 257 is the start code plus 256 space names. The stamp font has no FirstChar or LastChar, so
  // the whole byte range is blanked.
  EXPECT_EQ(encoding->as_dictionary()->get("Differences")->as_array()->size(), 257u);

  const cos::Object page = document.resolve(cos::IndirectId{3, 0}).value();
  EXPECT_EQ(*page.as_dictionary()->get("PieceInfo"), cos::Object(cos::Dictionary{{"Other", cos::Dictionary{{"Private", 1}}}}));
  const cos::Object contents_object = document.resolve(*page.as_dictionary()->get("Contents")).value();
  ASSERT_NE(contents_object.as_array(), nullptr);
  const cos::Array& contents = *contents_object.as_array();
  // Contents become an array whose first element is a prefix stream and whose second is the old
  // content. The third element is not checked here.
  ASSERT_EQ(contents.size(), 3u);
  cos::Object prefix = document.resolve(contents[0]).value();
  ASSERT_TRUE(cos::load_stream_into_memory(document, prefix).ok());
  const auto prefix_bytes = cos::decode_stream_to_bytes(*prefix.as_stream(), nullptr, document).value();
  // The prefix saves the graphics state and applies the recorded UndoMatrix as a cm, with its six
  // numbers in the same order.
  EXPECT_EQ(std::string(prefix_bytes.begin(), prefix_bytes.end()), "q\n2 0 0 2 -10 -20 cm\n");
  EXPECT_EQ(contents[1], cos::Object(cos::IndirectId{5, 0}));
  const cos::Object unshrunk = document.resolve(cos::IndirectId{4, 0}).value();
  // Page 4 had no undo matrix, so its Contents are not wrapped.
  EXPECT_EQ(*unshrunk.as_dictionary()->get("Contents"), cos::Object(cos::IndirectId{6, 0}));
}

TEST(UndoRecords, RecordedNameThatIsNoPlainNameWithTheDocumentsExtensionRestoresInPlace) {
  // The first two names point outside the folder, and the empty one is no name at all. The last
  // three lack a plain .pdf ending like the document's. Each must leave the document at b.pdf.
  for (const std::string name : {"../a.pdf", "/tmp/a.pdf", "", "a.txt", "a", "a.pdf.txt"}) {
    SCOPED_TRACE(name);
    // Each name gets a fresh folder, so one iteration's files cannot affect the next.
    const test_support::ScratchFolder folder;
    const auto document_path = folder.path() / "b.pdf";
    test_support::write_file(document_path, stamped_by_hand(name));
    auto answer = undo_in_document(document_path);
    ASSERT_TRUE(answer.ok()) << protocol_error(answer).DebugString();
    EXPECT_FALSE(answer.value().has_new_file_path());
    EXPECT_TRUE(std::filesystem::exists(document_path));
  }
}

TEST(UndoRecords, AnotherFileOfTheRecordedNameStopsTheUndoBeforeAnythingIsWritten) {
  const test_support::ScratchFolder folder;
  const auto document_path = folder.path() / "b.pdf";
  const std::string stamped = stamped_by_hand("a.pdf");
  test_support::write_file(document_path, stamped);
  // An unrelated file already holds the recorded name.
  test_support::write_file(folder.path() / "a.pdf", "someone else's");

  auto answer = undo_in_document(document_path);
  ASSERT_FALSE(answer.ok());
  // The refusal carries the system's message for an existing file.
  EXPECT_NE(protocol_error(answer).notes().at("message").find("File exists"), std::string::npos);
  // Neither file changed, so the name was checked before any write.
  EXPECT_EQ(test_support::read_file(document_path), stamped);
  EXPECT_EQ(test_support::read_file(folder.path() / "a.pdf"), "someone else's");
}

TEST(UndoRecords, BrokenPageTreeAnswersCorruptAndChangesNothing) {
  pdfkiln::testing::PdfBuilder pdf;
  // The record with an empty font list makes the file look stamped, so undo walks the page tree.
  pdf.object(1, "<< /Type /Catalog /Pages 2 0 R /PieceInfo << /Numbrell << /Fonts [] >> >> >>");
  // Kids holds the integer 7 instead of a page reference, which breaks the tree.
  pdf.object(2, "<< /Type /Pages /Kids [7] /Count 1 >>");
  pdf.classic_section("/Size 3 /Root 1 0 R");
  const test_support::ScratchFolder folder;
  const auto document_path = folder.path() / "b.pdf";
  test_support::write_file(document_path, pdf.text());

  auto answer = undo_in_document(document_path);
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(protocol_error(answer).error_code(), numbrell::Corrupt);
  EXPECT_EQ(test_support::read_file(document_path), pdf.text());
}

}  // namespace
}  // namespace pagemill::undo
