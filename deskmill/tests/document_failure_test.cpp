// Why a document could not be listed, told as the user can act on it: documents that are
// missing, mislabelled, damaged or unreadable, counted by the real server.
#include "deskmill/src/core/documents/document_failure.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "deskmill/src/core/documents/document_checker.h"
#include "deskmill/src/core/pool/pool_leases.h"
#include "deskmill/src/core/app/text.h"
#include "deskmill/tests/recording_sink.h"
#include "deskmill/tests/server_pool_fixture.h"
#include "test_support/scratch.h"
#include "test_support/pdf_fixture.h"

namespace deskmill {
namespace {

using namespace deskmill::testing;
namespace fs = std::filesystem;

TEST(DocumentKinds, ByContentAndByName) {
  EXPECT_EQ(KindByContent("%PDF-1.7\n"), DocumentKind::kPdf);
  // The PDF header need not open the content; text before it still yields the PDF kind.
  EXPECT_EQ(KindByContent("junk first\n%PDF-1.4"), DocumentKind::kPdf);
  EXPECT_EQ(KindByContent(std::string_view("II*\0\x08", 5)), DocumentKind::kTiff);
  EXPECT_EQ(KindByContent(std::string_view("MM\0*", 4)), DocumentKind::kTiff);
  EXPECT_EQ(KindByContent("\xFF\xD8\xFF\xE0"), DocumentKind::kJpeg);
  EXPECT_EQ(KindByContent("just text"), DocumentKind::kUnknown);
  // Empty content matches no kind at all.
  EXPECT_EQ(KindByContent(""), DocumentKind::kUnknown);
  // Extensions match regardless of letter case and of the spelling used for TIFF and JPEG.
  EXPECT_EQ(KindByName(L"/a/B.PDF"), DocumentKind::kPdf);
  EXPECT_EQ(KindByName(L"/a/scan.Tiff"), DocumentKind::kTiff);
  EXPECT_EQ(KindByName(L"/a/photo.jpeg"), DocumentKind::kJpeg);
  // Only the extension of the last path component counts, so a folder whose name looks like a PDF
  // gives no kind.
  EXPECT_EQ(KindByName(L"/a.pdf/notes"), DocumentKind::kUnknown);
}

class FailureReasons : public ::testing::Test {
 protected:
  // world_ is set up from PAGEMILL_PROGRAM before pool_ exists, and leases_ borrows pool_, which
  // member declaration order guarantees is built first.
  FailureReasons() : world_(PAGEMILL_PROGRAM), pool_(), leases_(pool_) { sink_.AnswerWaits(true); }

  // The question the check asked about the one document, or nothing.
  std::wstring QuestionAbout(const fs::path& path) {
    // A fresh sink for each call keeps one document's question apart from the fixture's sink_ and
    // from earlier calls. Answering waits lets the check carry on past the question it asks.
    RecordingSink sink;
    sink.AnswerWaits(true);
    ProgressReporter reporter(sink, true);
    const auto checked = CheckDocuments(reporter, leases_, {Utf8ToWide(path.string())}, false);
    EXPECT_TRUE(checked);
    if (checked) {
      // A failing document must produce no row. Its reason reaches the user only through the
      // single wait-for-continue question, whose shown text is what this returns.
      EXPECT_TRUE(checked->empty()) << "the document got a row";
    }
    EXPECT_EQ(sink.Count<WaitForContinueEvent>(), 1);
    return sink.shownText();
  }

  test_support::ScratchFolder scratch_;
  PoolWorld world_;
  ServerPool pool_;
  PoolLeases leases_;
  RecordingSink sink_;
};

TEST_F(FailureReasons, EachFailedDocumentIsToldItsTrueReason) {
  const fs::path pdf = scratch_ / "eleven pages";
  // One valid 11-page PDF is the source of every copy below, so each misnamed file really holds
  // PDF content.
  test_support::write_file(pdf, pagemill::testing::pdf_with_pages(11, "11"));
  fs::copy_file(pdf, scratch_ / "brief.jpg");
  fs::copy_file(pdf, scratch_ / "brief.tif");
  std::ofstream(scratch_ / "notes.pdf") << "just text, no document";
  std::ofstream(scratch_ / "broken.pdf") << "%PDF-1.4\n1 0 obj garbage";
  fs::create_directories(scratch_ / "folder.pdf");
  // locked.pdf is given mode 0 right after the copy, so only a process that ignores permissions
  // can read it; see the geteuid check at the end.
  fs::copy_file(pdf, scratch_ / "locked.pdf");
  ::chmod((scratch_ / "locked.pdf").c_str(), 0);
  // A name that is no UTF-8 reaches the list with its bad byte replaced.
  const std::string latin1_name = "caf\xE9.pdf";
  fs::copy_file(pdf, scratch_.path() / latin1_name);
  const auto in_words = [&](const std::string& name) { return Utf8ToWide((scratch_ / name).string()); };
  struct Case {
    fs::path path;
    std::wstring reason;
  };
  // The last case reaches the check through a round trip to wide text, so its bad byte is already
  // replaced. Its expected reason names that same replaced text.
  const std::vector<Case> cases = {
      {scratch_ / "missing.pdf", in_words("missing.pdf") + L" was not found."},
      {scratch_ / "brief.jpg", in_words("brief.jpg") + L" is named as a JPEG image but holds a PDF document."},
      {scratch_ / "brief.tif", in_words("brief.tif") + L" is named as a TIFF image but holds a PDF document."},
      {scratch_ / "notes.pdf", in_words("notes.pdf") + L" is not a PDF document, a TIFF image or a JPEG image."},
      {scratch_ / "broken.pdf", in_words("broken.pdf") + L" is a PDF document that is damaged and cannot be read."},
      {scratch_ / "folder.pdf", in_words("folder.pdf") + L" is a folder or device, not a document."},
      {fs::path(WideToUtf8(Utf8ToWide((scratch_.path() / latin1_name).string()))),
       L"The name of " + Utf8ToWide((scratch_.path() / latin1_name).string()) + L" is not UTF-8 text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    const std::wstring shown = QuestionAbout(c.path);
    // Only the start of the message is compared, so a reason may go on with advice. Raw system
    // error text must never appear.
    EXPECT_TRUE(shown.starts_with(c.reason)) << WideToUtf8(shown);
    EXPECT_EQ(shown.find(L"os error"), std::wstring::npos) << WideToUtf8(shown);
  }
  // The superuser reads a file even at mode 0, so the permission case can only be checked for
  // other users.
  if (::geteuid() != 0) {
    const std::wstring shown = QuestionAbout(scratch_ / "locked.pdf");
    EXPECT_EQ(shown, in_words("locked.pdf") + L" cannot be read: Permission denied") << WideToUtf8(shown);
  }
}

}  // namespace
}  // namespace deskmill
