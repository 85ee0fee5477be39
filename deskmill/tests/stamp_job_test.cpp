/*
 * Unit tests for StampJob, checked through the requests it produces and the counters it exposes.
 * Each test takes settings from PlainStampSettings, changes a few fields, builds one request per
 * document and calls counters().AdvanceDocument() between documents. The tests cover alternating
 * placement, stamping first pages only, labels and range text, run totals, refusal of runs whose
 * numbers pass int64, renaming of documents, copying and rewinding a job, and the bounds on the
 * font index.
 */
#include "deskmill/src/core/numbering/stamp_job.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "deskmill/src/core/runs/stamp_request.h"
#include "deskmill/src/core/templates/stamp_location.h"
#include "deskmill/tests/plain_stamp_settings.h"
#include "deskmill/tests/sent_stamp_request.h"

namespace deskmill {
namespace {

using testing::LabelsOf;
using testing::LocationsOf;
using testing::PlainStampSettings;
using testing::SentRequest;
using testing::TextsOf;

TEST(StampJob, AlternateRestartsOnTheLeftAtEveryDocument) {
  StampJob::Settings settings = PlainStampSettings("[bates-number]");
  settings.location_code = kBottomLeft;
  settings.alternate = true;
  // The Bates template has no starting value, so numbering starts at 1.
  StampJob job(settings);
  const auto left = numbrell::BottomLeft;
  const auto right = numbrell::BottomRight;
  // Five pages end on the left; the next document still starts on the left, so alternation
  // restarts at each document instead of carrying over.
  EXPECT_EQ(LocationsOf(SentRequest(job, L"odd.pdf", 5)),
            (std::vector<numbrell::Location>{left, right, left, right, left}));
  // Advancing the document is what restarts both the page numbering and the alternation for the
  // next request.
  job.counters().AdvanceDocument();
  EXPECT_EQ(LocationsOf(SentRequest(job, L"even.pdf", 4)),
            (std::vector<numbrell::Location>{left, right, left, right}));
  job.counters().AdvanceDocument();
  EXPECT_EQ(LocationsOf(SentRequest(job, L"next.pdf", 2)), (std::vector<numbrell::Location>{left, right}));
}

TEST(StampJob, FirstPagesOnlyStampsOneNumberPerDocument) {
  StampJob::Settings settings = PlainStampSettings("[bates-number:100]");
  settings.first_pages_only = true;
  settings.page_rename_template = "P[bates-number]";
  StampJob job(settings);
  // Only page one is stamped, yet the request's range spans all ten pages, 100 to 109, with the
  // label prefix "P".
  const numbrell::StampRequest first = SentRequest(job, L"ten.pdf", 10);
  EXPECT_EQ(TextsOf(first), std::vector<std::string>{"100"});
  EXPECT_EQ(LabelsOf(first), std::vector<std::string>{"P100"});
  EXPECT_EQ(first.tolk_bates_num_begin(), "P100");
  EXPECT_EQ(first.tolk_bates_num_end(), "P109");
  // The range text counts stamped pages only, so one page gives "100-100 ".
  EXPECT_EQ(job.BatesRangeText(), "100-100 ");
  job.counters().AdvanceDocument();
  const numbrell::StampRequest second = SentRequest(job, L"next.pdf", 3);
  // The second document starts at 101, not 110: the Bates number moved on by the single stamped
  // page.
  EXPECT_EQ(TextsOf(second), std::vector<std::string>{"101"});
  // A document with no pages gets no stamp at all.
  EXPECT_EQ(SentRequest(job, L"empty.pdf", 0).stamp_specs_size(), 0);
}

TEST(StampJob, EmptyPageRenameTemplateGivesNoLabelsAndPaddedRange) {
  // With no page-rename template the request has no labels, and the range fields take the
  // six-digit width of the Bates code's starting value.
  StampJob job(PlainStampSettings("DEF [bates-number:000007] confidential"));
  const numbrell::StampRequest request = SentRequest(job, L"a.pdf", 3);
  EXPECT_EQ(request.page_labels_size(), 0);
  EXPECT_EQ(request.tolk_bates_num_begin(), "000007");
  EXPECT_EQ(request.tolk_bates_num_end(), "000009");
  // GetBatesNumberRange and BatesRangeText agree with the request's begin and end fields.
  EXPECT_EQ(job.GetBatesNumberRange(), (BatesNumberRange{"000007", "000009"}));
  EXPECT_EQ(job.BatesRangeText(), "000007-000009 ");
}

TEST(StampJob, TemplateWithoutABatesNumberGivesEmptyRanges) {
  // Without a Bates code the range fields stay empty even though every page is numbered.
  StampJob job(PlainStampSettings("Page [page-number] of [page-count]"));
  const numbrell::StampRequest request = SentRequest(job, L"a.pdf", 2);
  EXPECT_EQ(TextsOf(request), (std::vector<std::string>{"Page 1 of 2", "Page 2 of 2"}));
  EXPECT_EQ(request.tolk_bates_num_begin(), "");
  EXPECT_EQ(request.tolk_bates_num_end(), "");
}

TEST(StampJob, NumbersWiderThanTheTemplateAreWrittenInFull) {
  StampJob job(PlainStampSettings("[bates-number:999998]"));
  const numbrell::StampRequest request = SentRequest(job, L"a.pdf", 3);
  // The width is a minimum: 999998 plus two is 1000000, written in seven digits.
  EXPECT_EQ(TextsOf(request), (std::vector<std::string>{"999998", "999999", "1000000"}));
  EXPECT_EQ(request.tolk_bates_num_end(), "1000000");
  // A counter set directly is used by the next request, and its eleven digits are written in full.
  job.counters().Set(kBatesNumber, 12'345'678'901);
  const numbrell::StampRequest beyond = SentRequest(job, L"b.pdf", 1);
  EXPECT_EQ(TextsOf(beyond), std::vector<std::string>{"12345678901"});
  EXPECT_EQ(beyond.tolk_bates_num_begin(), "12345678901");
}

TEST(StampJob, RunTotalsHoldForTheWholeRun) {
  StampJob job(PlainStampSettings("[bates-number] of [bates-count], document [doc-number] of [doc-count]"));
  // SetRunTotals(3, 22) fixes doc-count at 3 and bates-count at 22 for the whole run; 10 + 5 + 7 =
  // 22, so the last page of the last document reads "22 of 22".
  job.SetRunTotals(3, 22);
  std::vector<std::string> last_texts;
  for (const std::int32_t pages : {10, 5, 7}) {
    last_texts.push_back(TextsOf(SentRequest(job, L"d.pdf", pages)).back());
    // Building requests and advancing documents leave both totals unchanged.
    EXPECT_EQ(job.counters().Get(kBatesCount), 22);
    EXPECT_EQ(job.counters().Get(kDocCount), 3);
    job.counters().AdvanceDocument();
  }
  EXPECT_EQ(last_texts, (std::vector<std::string>{"10 of 22, document 1 of 3", "15 of 22, document 2 of 3",
                                                  "22 of 22, document 3 of 3"}));
}

TEST(StampJob, RefusesARunWhoseNumbersWouldPassTheLargest) {
  StampJob fits(PlainStampSettings("[bates-number:9223372036854775800]"));
  fits.SetRunTotals(1, 7);
  // Seven pages from ...800 use ...800 to ...806, and the counter stops at ...807, the maximum, so
  // the run fits.
  EXPECT_EQ(TextsOf(SentRequest(fits, L"a.pdf", 7)).back(), "9223372036854775806");

  StampJob too_many_pages(PlainStampSettings("[bates-number:9223372036854775800]"));
  try {
    // Eight pages would leave the counter at ...800 + 8, one past the maximum, so SetRunTotals
    // throws before any request is built.
    too_many_pages.SetRunTotals(1, 8);
    FAIL() << "the run was not refused";
  } catch (const CounterOverflowError& error) {
    EXPECT_STREQ(error.what(), "The Bates number would pass the largest possible number, 9223372036854775807.");
  }
  StampJob too_long_a_run(PlainStampSettings("Z 99999999999999999999999"));
  // A digit run too long for int64 is read as the maximum, so even one page leaves no room.
  EXPECT_THROW(too_long_a_run.SetRunTotals(1, 1), CounterOverflowError);
  StampJob too_many_documents(PlainStampSettings("[doc-number:9223372036854775807] [bates-number]"));
  // The document counter is checked too: starting at the maximum, even one document passes it.
  EXPECT_THROW(too_many_documents.SetRunTotals(1, 1), CounterOverflowError);

  // A page count found wrong later fails that document alone, before anything wraps.
  StampJob grows(PlainStampSettings("[bates-number:9223372036854775800]"));
  grows.SetRunTotals(1, 2);
  numbrell::RequestWrapper wrapper;
  // The totals allowed two pages; a nine-page document from ...800 would pass the maximum, so
  // BuildStampRequest throws for this document before the counter can wrap.
  EXPECT_THROW(BuildStampRequest(grows, L"a.pdf", 9, wrapper), CounterOverflowError);
}

TEST(StampJob, NewDocumentNameFromTheDocumentsOwnNumbers) {
  StampJob::Settings settings = PlainStampSettings("[bates-number:0001]");
  settings.document_rename_template = "[file-name]-[first-bates:0000]-[last-bates:0000] [doc-number:01]";
  StampJob job(settings);
  numbrell::RequestWrapper wrapper;
  BuildStampRequest(job, L"/docs/Brief.PDF", 4, wrapper);
  // [file-name] drops the folder and ".PDF" whatever its letter case; first and last Bates of this
  // document are 1 and 4, each padded by its own code's width, and the extension is appended as
  // given.
  EXPECT_EQ(job.NewDocumentName(L".pdf"), L"Brief-0001-0004 01.pdf");
}

TEST(StampJob, RenameToNothingKeepsTheName) {
  // An empty template, blanks only, and a code that renders nothing all give an empty name, which
  // means the document keeps its own name.
  for (const std::string rename : {"", "   ", "[no-bates-number]"}) {
    StampJob::Settings settings = PlainStampSettings("[bates-number]");
    settings.document_rename_template = rename;
    StampJob job(settings);
    numbrell::RequestWrapper wrapper;
    BuildStampRequest(job, L"/docs/a.pdf", 2, wrapper);
    EXPECT_EQ(job.NewDocumentName(L".pdf"), L"") << rename;
  }
}

TEST(StampJob, NewNameThatIsNoPlainFileNameIsRefused) {
  const struct {
    std::string_view rename;
    std::wstring_view extension;
  } cases[] = {
      {"[file-name]/../../etc/x", L".pdf"},
      {"/tmp/[file-name]", L".pdf"},
      {"..", L""},
      {".", L""},
      {"[file-name]\\..\\x", L".pdf"},
      {std::string_view("a\0b", 3), L".pdf"},
      {"[file-name]\r\n1-2 /docs/forged", L".pdf"},
      {"[file-name]\t", L".pdf"},
      {"[file-name]\x7f", L".pdf"},
  };
  // Each case renders to a path, to "." or "..", or to a name holding NUL, a line break, a tab or
  // DEL, and each must throw instead of returning a name.
  for (const auto& c : cases) {
    StampJob::Settings settings = PlainStampSettings("[bates-number]");
    settings.document_rename_template = std::string(c.rename);
    StampJob job(settings);
    numbrell::RequestWrapper wrapper;
    BuildStampRequest(job, L"/docs/a.pdf", 1, wrapper);
    EXPECT_THROW(job.NewDocumentName(c.extension), InvalidDocumentNameError) << c.rename;
  }
  StampJob::Settings settings = PlainStampSettings("[bates-number]");
  settings.document_rename_template = std::string("x\0y", 3);
  StampJob job(settings);
  // No request is built first, yet the name is still refused; the message shows the NUL escaped as
  // \0 inside the offending name.
  try {
    job.NewDocumentName(L".pdf");
    FAIL() << "the name was not refused";
  } catch (const InvalidDocumentNameError& error) {
    EXPECT_STREQ(error.what(), "The document-rename template gives \"x\\0y.pdf\", which is not a plain file name: "
                               "it may hold no \"/\", \"\\\" or control character and be neither \".\" nor \"..\".");
  }
}

TEST(StampJob, RenameTemplatesKeepTheirStartingValuesToThemselves) {
  StampJob::Settings settings = PlainStampSettings("[bates-number:0005]");
  settings.page_rename_template = "[bates-number:000900]";
  settings.document_rename_template = "[doc-number:0042]";
  StampJob job(settings);
  // Starting values in the rename templates do not touch the counters: Bates stays at 5 from the
  // stamp template and the document number at 1.
  EXPECT_EQ(job.counters().Get(kBatesNumber), 5);
  EXPECT_EQ(job.counters().Get(kDocNumber), 1);
  const numbrell::StampRequest request = SentRequest(job, L"a.pdf", 2);
  // The rename templates lend only their widths, six digits for labels and four for the name, to
  // the job's own numbers.
  EXPECT_EQ(LabelsOf(request), (std::vector<std::string>{"000005", "000006"}));
  EXPECT_EQ(job.NewDocumentName(L".pdf"), L"0001.pdf");
}

// The stamp run keeps a copy taken after each request, and goes back to it when the
// server counts another number of pages.
TEST(StampJob, SnapshotAndRewindNumberADocumentAgain) {
  StampJob job(PlainStampSettings("[bates-number:001]"));
  SentRequest(job, L"a.pdf", 5);
  // The copy is taken after the five-page document and before advancing, so it holds Bates 6 and
  // document 1.
  StampJob snapshot = job;
  job.counters().AdvanceDocument();
  EXPECT_EQ(TextsOf(SentRequest(job, L"b.pdf", 3)).front(), "006");
  EXPECT_EQ(snapshot.counters().Get(kBatesNumber), 6);
  EXPECT_EQ(snapshot.counters().Get(kDocNumber), 1);

  job = snapshot;
  // Going back to the copy and rewinding returns Bates to this document's start, so it can be
  // numbered again with seven pages, 001 to 007.
  job.RewindToDocumentStart();
  EXPECT_EQ(job.counters().Get(kBatesNumber), 1);
  EXPECT_EQ(TextsOf(SentRequest(job, L"a.pdf", 7)).back(), "007");
  job.counters().AdvanceDocument();
  // The next document continues from the renumbered one, at 008.
  EXPECT_EQ(TextsOf(SentRequest(job, L"b.pdf", 3)).front(), "008");
  // The restored job keeps a font sizer that measures as the copy's does.
  EXPECT_EQ(job.fontSizer().Measure("A").width, snapshot.fontSizer().Measure("A").width);
}

TEST(StampJob, FontIndexOutsideTheTwelveIsRefused) {
  StampJob::Settings settings = PlainStampSettings("[bates-number]");
  // Valid font indices run from 0 to 11; 12 and -1 both throw from the constructor.
  settings.font_index = 12;
  EXPECT_THROW(StampJob{settings}, NoSuchBaseFontException);
  settings.font_index = -1;
  EXPECT_THROW(StampJob{settings}, NoSuchBaseFontException);
}



}  // namespace
}  // namespace deskmill
