// The check of documents entering the list: the folder search, the page counts over
// scripted servers and real ones, and where the checked documents land in the list.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <future>
#include <set>

#include "deskmill/src/core/documents/checker_thread.h"
#include "deskmill/src/core/documents/document_checker.h"
#include "deskmill/src/core/documents/document_list.h"
#include "deskmill/src/core/documents/document_search.h"
#include "deskmill/src/core/pool/pool_leases.h"
#include "deskmill/src/core/app/text.h"
#include "deskmill/tests/recording_sink.h"
#include "deskmill/tests/server_pool_fixture.h"
#include "test_support/pdf_fixture.h"

namespace deskmill {
namespace {

using namespace deskmill::testing;

// The code under test takes wide paths, so each path goes through its UTF-8 text.
std::wstring W(const fs::path& path) { return Utf8ToWide(path.string()); }

// The temporary stream is closed at the end of the statement, so the file is complete before the
// next line reads it.
void Touch(const fs::path& path, const std::string& text = "x") { std::ofstream(path) << text; }

// A scratch folder named by process id, so test processes running side by side do not share one.
// It is emptied at construction, so leftovers of an earlier run cannot leak into results.
class CheckFolder {
 public:
  CheckFolder() : root_(fs::temp_directory_path() / ("check-test-" + std::to_string(::getpid()))) {
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  ~CheckFolder() { fs::remove_all(root_); }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

// Five extensions count as documents: pdf, tif, tiff, jpeg and jpg, in any letter case. Only the
// last extension counts, so f.pdf.txt is refused. A bare .pdf counts, but pdf with no dot does
// not.
TEST(DocumentExtension, FiveExtensionsInAnyLetterCase) {
  const std::vector<std::pair<std::wstring, bool>> cases = {
      {L"a.pdf", true},  {L"A.PDF", true},   {L"b.Tif", true},  {L"c.tiff", true}, {L"d.JPEG", true},
      {L"e.jpg", true},  {L"pdf", false},    {L".pdf", true},   {L"f.pdf.txt", false},
      {L"g.png", false}, {L"h.jpe", false},  {L"\u00e9.PDF", true}};
  for (const auto& [name, expected] : cases) EXPECT_EQ(HasDocumentExtension(name), expected) << WideToUtf8(name);
}

class FolderSearchTest : public ::testing::Test {
 protected:
  // Runs ExpandFolders through a reporter over the recording sink, so a test can also read what
  // was shown.
  std::optional<std::vector<std::wstring>> Expand(const std::vector<fs::path>& inputs) {
    std::vector<std::wstring> wide;
    for (const fs::path& input : inputs) wide.push_back(W(input));
    return ExpandFolders(reporter_, wide);
  }
  CheckFolder scratch_;
  RecordingSink sink_;
  // Declared after sink_, so the sink already exists when the reporter is built from it.
  ProgressReporter reporter_{sink_, true};
};

// Named files are kept whatever their extension (named.txt stays) and come before anything found
// in a folder. A folder's own documents come before those of its subfolders, and notes.txt is
// dropped.
TEST_F(FolderSearchTest, NamedFilesComeFirstThenFoldersBreadthFirstTakingOnlyDocuments) {
  const fs::path folder = scratch_.root() / "folder";
  fs::create_directories(folder / "deeper");
  Touch(folder / "scan.TIF");
  Touch(folder / "notes.txt");
  Touch(folder / "deeper" / "inner.Jpeg");
  Touch(scratch_.root() / "LOUD.PDF");
  Touch(scratch_.root() / "named.txt");
  const auto found = Expand({folder, scratch_.root() / "LOUD.PDF", scratch_.root() / "named.txt"});
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, (std::vector<std::wstring>{W(scratch_.root() / "LOUD.PDF"), W(scratch_.root() / "named.txt"),
                                               W(folder / "scan.TIF"), W(folder / "deeper" / "inner.Jpeg")}));
}

// The order ignores letter case and compares digits as characters, so Exhibit 10 comes before
// Exhibit 2. A.tif and a.tif both appear, the capital first. Subfolders follow the files, in the
// same order.
TEST_F(FolderSearchTest, AFolderGivesItsDocumentsAndSubfoldersInNameOrderWhateverOrderTheyWereMadeIn) {
  const fs::path folder = scratch_.root() / "exhibits";
  for (const char* name : {"zeta", "Alpha", "mid"}) fs::create_directories(folder / name);
  for (const char* name : {"exhibit 7.pdf", "Exhibit 10.pdf", "b.jpg", "exhibit 1.pdf", "A.tif", "a.tif", "c.pdf",
                           "Exhibit 2.pdf", "d.PDF", "exhibit 3.pdf"})
    Touch(folder / name);
  for (const char* name : {"zeta", "Alpha", "mid"}) Touch(folder / name / "only.pdf");
  const auto found = Expand({folder});
  ASSERT_TRUE(found);
  std::vector<std::wstring> expected;
  for (const char* name : {"A.tif", "a.tif", "b.jpg", "c.pdf", "d.PDF", "exhibit 1.pdf", "Exhibit 10.pdf",
                           "Exhibit 2.pdf", "exhibit 3.pdf", "exhibit 7.pdf"})
    expected.push_back(W(folder / name));
  for (const char* name : {"Alpha", "mid", "zeta"}) expected.push_back(W(folder / name / "only.pdf"));
  EXPECT_EQ(*found, expected);
}

// On a file system that tells case apart, a.pdf and A.pdf are two files, and both are kept.
TEST_F(FolderSearchTest, NamesDifferingInCaseAreTwoDocuments) {
  Touch(scratch_.root() / "a.pdf");
  Touch(scratch_.root() / "A.pdf");
  const auto found = Expand({scratch_.root()});
  ASSERT_TRUE(found);
  EXPECT_EQ(found->size(), 2u);
}

// Nothing is removed as a duplicate: the named file and the same file found in the folder are both
// returned.
TEST_F(FolderSearchTest, AFileNamedAndFoundAgainIsTakenTwice) {
  Touch(scratch_.root() / "twice.pdf");
  const auto found = Expand({scratch_.root() / "twice.pdf", scratch_.root()});
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, (std::vector<std::wstring>{W(scratch_.root() / "twice.pdf"), W(scratch_.root() / "twice.pdf")}));
}

TEST_F(FolderSearchTest, LinkLoopsEndAndEachFolderIsSearchedOnce) {
  const fs::path folder = scratch_.root() / "folder";
  fs::create_directories(folder / "sub");
  Touch(folder / "sub" / "one.pdf");
  // back-up leads from inside the tree back to its top, making a loop that the search must not
  // follow for ever.
  fs::create_directory_symlink(folder, folder / "sub" / "back-up");
  fs::create_directory_symlink(folder / "sub", scratch_.root() / "alias");
  // The folder is named twice; the second naming adds nothing, because each folder is searched
  // once.
  const auto found = Expand({folder, scratch_.root() / "alias", folder});
  ASSERT_TRUE(found);
  // The alias was queued before the search reached "sub", so the folder is searched under it.
  EXPECT_EQ(*found, (std::vector<std::wstring>{W(scratch_.root() / "alias" / "one.pdf")}));
}

TEST_F(FolderSearchTest, EmptyMissingAndUnreadableFoldersAddNothingSilently) {
  fs::create_directories(scratch_.root() / "empty");
  const fs::path locked = scratch_.root() / "locked";
  fs::create_directories(locked);
  Touch(locked / "hidden.pdf");
  fs::permissions(locked, fs::perms::none);
  const bool can_lock = ::geteuid() != 0;  // the superuser reads a folder whatever its mode
  const auto found = Expand({scratch_.root() / "empty", locked});
  // Permission is restored before any assertion, so the destructor's remove_all can delete the
  // folder even when the test fails early.
  fs::permissions(locked, fs::perms::owner_all);
  ASSERT_TRUE(found);
  if (!can_lock) GTEST_SKIP() << "running as root, which reads folders of any mode; the unreadable case is untested";
  EXPECT_TRUE(found->empty());
}

// A cancel already requested makes the search return no result rather than a partial one.
TEST_F(FolderSearchTest, CancelStopsTheSearch) {
  fs::create_directories(scratch_.root() / "a");
  Touch(scratch_.root() / "a" / "x.pdf");
  sink_.cancels.RequestCancel();
  EXPECT_FALSE(Expand({scratch_.root()}));
}

class CheckWithFakemill : public ::testing::Test {
 protected:
  CheckWithFakemill() : world_(FAKEMILL_PROGRAM), pool_(), leases_(pool_) {
    for (const LeaseId lease : LeaseAll(pool_, ServerPool::kServerCount)) pool_.release(lease);
    // Every question this sink receives is answered with Continue.
    sink_.AnswerWaits(true);
  }
  std::optional<std::vector<CheckedDocument>> Check(const std::vector<std::wstring>& inputs) {
    ProgressReporter reporter(sink_, true);
    return CheckDocuments(reporter, leases_, inputs, true);
  }
  // Counts the page-count requests that the scripted servers recorded, which shows how many
  // documents actually reached a server.
  std::size_t RequestsRecorded() const {
    std::size_t count = 0;
    for (const auto& [pid, lines] : world_.Recorded())
      for (const std::string& line : lines) count += line.find("/nbl/countpages") != std::string::npos ? 1 : 0;
    return count;
  }

  PoolWorld world_;
  ServerPool pool_;
  PoolLeases leases_;
  RecordingSink sink_;
};

// Each name scripts i % 4 pages. Documents with 0 pages are dropped without a question, and the
// rest keep their input order although they are counted across several servers.
TEST_F(CheckWithFakemill, CountsStayInInputOrderAndOnlyDocumentsWithPagesGetRows) {
  std::vector<std::wstring> inputs;
  for (int i = 0; i < 12; ++i) inputs.push_back(L"fake:pages:" + std::to_wstring(i % 4));
  const auto checked = Check(inputs);
  ASSERT_TRUE(checked);
  std::vector<CheckedDocument> expected;
  for (int i = 0; i < 12; ++i)
    if (i % 4 > 0) expected.push_back({inputs[i], static_cast<std::uint32_t>(i % 4)});
  EXPECT_EQ(*checked, expected);
  EXPECT_EQ(sink_.Count<WaitForContinueEvent>(), 0) << "a count of 0 asks nothing";
}

// A run warns before it draws a stamp over a stamp: the check keeps what the server
// found on each document, in input order, images and PDFs alike.
TEST_F(CheckWithFakemill, EachDocumentKeepsWhetherTheServerFoundAStampOnIt) {
  // The third field records whether a stamp was found; each stamped name scripts a one-page
  // document.
  const auto checked = Check({L"fake:stamped:a.pdf", L"fake:pages:2", L"fake:stamped:b.tif", L"fake:pages:3",
                              L"fake:stamped:c.jpg"});
  ASSERT_TRUE(checked);
  EXPECT_EQ(*checked, (std::vector<CheckedDocument>{{L"fake:stamped:a.pdf", 1, true},
                                                    {L"fake:pages:2", 2, false},
                                                    {L"fake:stamped:b.tif", 1, true},
                                                    {L"fake:pages:3", 3, false},
                                                    {L"fake:stamped:c.jpg", 1, true}}));
}

// What the question about documents not found says may have happened to them.
constexpr wchar_t kMissingCause[] =
    L"A run that renamed them after the list was saved would do that (its log names them as they are now), as "
    L"would a folder moved or renamed. ";

// Two questions are asked: one about the encrypted document, then one that names both documents
// not found.
TEST_F(CheckWithFakemill, FailedDocumentsAreShownAndLeftOutOnContinue) {
  const auto checked = Check({L"fake:error:3", L"fake:pages:2", L"fake:error:1", L"fake:error:12", L"fake:pages:1"});
  ASSERT_TRUE(checked);
  EXPECT_EQ(*checked, (std::vector<CheckedDocument>{{L"fake:pages:2", 2}, {L"fake:pages:1", 1}}));
  EXPECT_EQ(sink_.Count<WaitForContinueEvent>(), 2);
  const std::wstring shown = sink_.shownText();
  EXPECT_NE(shown.find(L"fake:error:1 is encrypted and cannot be modified."), std::wstring::npos);
  // A name that leads to no file is told so, whatever the server's code for it.
  EXPECT_NE(shown.find(L"2 documents were not found under the names the list gives them:\r\n"
                       L"fake:error:3\r\nfake:error:12\r\n" +
                       std::wstring(kMissingCause) + L"Continue leaves them out of the list."),
            std::wstring::npos)
      << WideToUtf8(shown);
}

// A sink whose user presses Cancel at one question (counted from 1) and Continue at the
// others.
class CancelAtQuestion : public RecordingSink {
 public:
  // asked_ is incremented before it is compared, so questions count from 1 and a cancel_at of 0
  // never matches; for example, cancel_at 1 cancels at the first question.
  explicit CancelAtQuestion(int question) : cancel_at_(question) { AnswerWaits(true); }
  void Post(ProgressEvent event) override {
    // The cancel is requested before the event reaches RecordingSink::Post.
    if (std::holds_alternative<WaitForContinueEvent>(event) && ++asked_ == cancel_at_) cancels.RequestCancel();
    RecordingSink::Post(std::move(event));
  }

 private:
  const int cancel_at_;
  int asked_ = 0;
};

// Documents that are not there (a list whose folder was renamed) are asked about in one
// question, after the others, which names them and says what Continue does; the other
// failures are still asked about one by one.
TEST_F(CheckWithFakemill, MissingDocumentsAreAskedAboutInOneQuestion) {
  // Each missing name carries a path after the scripted prefix, like a document in a renamed
  // folder.
  const auto missing = [](int number) { return L"fake:error:3/exhibit " + std::to_wstring(number) + L".pdf"; };
  std::vector<std::wstring> twelve_missing{L"fake:pages:2"};
  for (int number = 1; number <= 12; ++number) twelve_missing.push_back(missing(number));
  // The question lists ten names at most and sums up the rest as "and N more".
  std::wstring first_ten;
  for (int number = 1; number <= 10; ++number) first_ten += missing(number) + L"\r\n";
  struct Case {
    std::string name;
    std::vector<std::wstring> inputs;
    int cancel_at;  // 0: Continue at every question
    std::optional<std::vector<CheckedDocument>> checked;
    int questions;
    std::wstring last_question;
  };
  // In each case the question about missing documents comes after all the others. A cancel at an
  // earlier question ends the check before it is asked.
  const std::vector<Case> cases = {
      {"one missing, asked as ever", {L"fake:pages:2", missing(1), L"fake:pages:1"}, 0,
       std::vector<CheckedDocument>{{L"fake:pages:2", 2}, {L"fake:pages:1", 1}}, 1, missing(1) + L" was not found."},
      {"several missing among other failures",
       {missing(1), L"fake:pages:2", L"fake:error:1", missing(2), L"fake:error:12/moved.pdf", L"fake:pages:1"}, 0,
       std::vector<CheckedDocument>{{L"fake:pages:2", 2}, {L"fake:pages:1", 1}}, 2,
       L"3 documents were not found under the names the list gives them:\r\n" + missing(1) + L"\r\n" +
           missing(2) + L"\r\nfake:error:12/moved.pdf\r\n" + kMissingCause +
           L"Continue leaves them out of the list."},
      {"twelve missing, the first ten named", twelve_missing, 0, std::vector<CheckedDocument>{{L"fake:pages:2", 2}}, 1,
       L"12 documents were not found under the names the list gives them:\r\n" + first_ten +
           L"and 2 more\r\n" + kMissingCause + L"Continue leaves them out of the list."},
      {"cancel at the question about the missing", {missing(1), missing(2), L"fake:pages:2"}, 1, std::nullopt, 1,
       L"2 documents were not found under the names the list gives them:\r\n" + missing(1) + L"\r\n" +
           missing(2) + L"\r\n" + kMissingCause + L"Continue leaves them out of the list."},
      {"cancel at an earlier question asks nothing about the missing", {missing(1), L"fake:error:1", missing(2)}, 1,
       std::nullopt, 1, L"fake:error:1 is encrypted and cannot be modified."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CancelAtQuestion sink(c.cancel_at);
    ProgressReporter reporter(sink, true);
    // A cancel gives nullopt rather than the documents checked so far.
    EXPECT_EQ(CheckDocuments(reporter, leases_, c.inputs, false), c.checked);
    EXPECT_EQ(sink.Count<WaitForContinueEvent>(), c.questions);
    EXPECT_TRUE(sink.shownText().ends_with(c.last_question)) << WideToUtf8(sink.shownText());
  }
}

// A list keeps no path with a control character (its file would not open again), and a
// line break in a name must not start a line of the log: such a name is asked about
// before any server sees it, shown with its control characters written out.
TEST_F(CheckWithFakemill, NamesWithControlCharactersAreAskedAboutAndLeftOut) {
  // Two of the four names hold a newline or a tab, and only the other two reach a server.
  const auto checked = Check({L"fake:pages:2", L"fake:pages:3\nChecking forged.pdf", L"fake:pages:4\t", L"fake:pages:1"});
  ASSERT_TRUE(checked);
  EXPECT_EQ(*checked, (std::vector<CheckedDocument>{{L"fake:pages:2", 2}, {L"fake:pages:1", 1}}));
  EXPECT_EQ(sink_.Count<WaitForContinueEvent>(), 2);
  EXPECT_EQ(RequestsRecorded(), 2u);
  const std::wstring shown = sink_.shownText();
  // The raw newline must not appear in shown text; it is written out as the two characters \n.
  EXPECT_EQ(shown.find(L"\nChecking forged.pdf"), std::wstring::npos) << "a forged log line";
  EXPECT_NE(shown.find(L"The name of fake:pages:3\\nChecking forged.pdf holds a control character"),
            std::wstring::npos);
  EXPECT_NE(shown.find(L"The name of fake:pages:4\\t holds a control character"), std::wstring::npos);
}

// The C1 controls (U+0080 to U+009F) are control characters too: a list would keep
// them no better, and a U+0085 is a line break to some readers.
TEST_F(CheckWithFakemill, NamesWithC1ControlsAreAskedAboutAndLeftOut) {
  // U+0085 and U+009B are refused and written out as \x85 and \x9b. U+00A0, a no-break space, is
  // not a control character, so that name is counted.
  const auto checked = Check({L"fake:pages:2\u0085forged.pdf", L"fake:pages:3\u009b", L"fake:pages:1\u00a0.pdf"});
  ASSERT_TRUE(checked);
  EXPECT_EQ(*checked, (std::vector<CheckedDocument>{{L"fake:pages:1\u00a0.pdf", 1}}));
  EXPECT_EQ(RequestsRecorded(), 1u);
  const std::wstring shown = sink_.shownText();
  EXPECT_NE(shown.find(L"The name of fake:pages:2\\x85forged.pdf holds a control character"), std::wstring::npos);
  EXPECT_NE(shown.find(L"The name of fake:pages:3\\x9b holds a control character"), std::wstring::npos);
}

// A count that the file cannot hold (a page tree that claims more pages than the file
// has bytes, or more than one stamp request can carry) is refused with a plain word,
// so that no run numbers by it; a row without a name is told as such.
TEST_F(CheckWithFakemill, ImpossibleCountsAndEmptyNamesAreRefusedInPlainWords) {
  // fakemill takes the path for its script, so the small file is made under that name
  // in the folder that a relative path names.
  const std::wstring small_path = L"fake:pages:500";
  // Its 499 bytes cannot hold the 500 pages its script claims.
  const fs::path small = fs::current_path() / WideToUtf8(small_path);
  std::ofstream(small, std::ios::binary) << std::string(499, '%');
  // 1410065407 exceeds the 33554432 pages one request can carry, while exactly 33554432 is
  // accepted, so the limit is inclusive. With the empty name this makes three questions.
  const auto checked = Check({L"fake:pages:1410065407", small_path, L"", L"fake:pages:33554432", L"fake:pages:2"});
  // The file is removed before any assertion, so a failure cannot leave it in the working folder.
  fs::remove(small);
  ASSERT_TRUE(checked);
  EXPECT_EQ(*checked, (std::vector<CheckedDocument>{{L"fake:pages:33554432", 33554432}, {L"fake:pages:2", 2}}));
  EXPECT_EQ(sink_.Count<WaitForContinueEvent>(), 3);
  const std::wstring shown = sink_.shownText();
  EXPECT_NE(shown.find(L"fake:pages:1410065407 claims 1410065407 pages, more than one stamp request can carry "
                       L"(33554432). It is damaged or made to mislead, so it was left out; use another copy."),
            std::wstring::npos)
      << WideToUtf8(shown);
  EXPECT_NE(shown.find(small_path + L" claims 500 pages, more than its 499 bytes can hold."), std::wstring::npos);
  EXPECT_NE(shown.find(L"A row of the list names no file; it was left out."), std::wstring::npos);
  // None of these refusals is worded as a document not found.
  EXPECT_EQ(shown.find(L" was not found."), std::wstring::npos);
}

TEST_F(CheckWithFakemill, CancelAtAQuestionAddsNothing) {
  sink_.cancels.RequestCancel();
  EXPECT_FALSE(Check({L"fake:pages:2", L"fake:error:3"}));
}

TEST_F(CheckWithFakemill, CancelDuringCountingStopsSendingAndAddsNothing) {
  // Enough documents that counting cannot end before the cancel arrives.
  const std::vector<std::wstring> inputs(20000, L"fake:pages:1");
  ProgressReporter reporter(sink_, true);
  auto checked = std::async(std::launch::async, [&] { return CheckDocuments(reporter, leases_, inputs, false); });
  // Waiting for one recorded request makes sure the cancel arrives in the middle of counting.
  ASSERT_TRUE(Eventually([&] { return RequestsRecorded() >= 1; }));
  sink_.cancels.RequestCancel();
  EXPECT_FALSE(checked.get());
  // Fewer requests than documents show that sending stopped.
  EXPECT_LT(RequestsRecorded(), inputs.size());
}

TEST_F(CheckWithFakemill, CancelWhileAServerNeverAnswersEndsTheWaitAndReplacesThatServer) {
  ProgressReporter reporter(sink_, true);
  auto checked = std::async(std::launch::async, [&] {
    return CheckDocuments(reporter, leases_, {L"fake:stall", L"fake:pages:2"}, false);
  });
  ASSERT_TRUE(Eventually([&] { return world_.ServerThatRecorded("/nbl/countpages fake:stall").has_value(); }));
  // The stalled server's process id is kept so the test can check that it ends.
  const pid_t stalled = *world_.ServerThatRecorded("/nbl/countpages fake:stall");
  sink_.cancels.RequestCancel();
  // The bound only proves that the wait ends; the stalled server would hold it for ever.
  ASSERT_EQ(checked.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_FALSE(checked.get());
  EXPECT_TRUE(Eventually([&] { return !ProcessExists(stalled); })) << "the stalled server is left running";
  // Its replacement joins the pool: every server can be leased again.
  const std::vector<LeaseId> all = LeaseAll(pool_, ServerPool::kServerCount);
  EXPECT_EQ(all.size(), ServerPool::kServerCount);
  for (const LeaseId lease : all) pool_.release(lease);
}

TEST_F(CheckWithFakemill, ADropWaitsWhileARunHoldsEveryServer) {
  const std::vector<LeaseId> held = LeaseAll(pool_, ServerPool::kServerCount);
  ProgressReporter reporter(sink_, true);
  auto checked = std::async(std::launch::async, [&] { return CheckDocuments(reporter, leases_, {L"fake:pages:3"}, true); });
  // While a run holds every server, the check is still waiting after 200 ms.
  EXPECT_EQ(checked.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  // Releasing a single server is enough for the check to go on and finish.
  pool_.release(held.front());
  const auto result = checked.get();
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, (std::vector<CheckedDocument>{{L"fake:pages:3", 3}}));
  // Index 0 was released above, so only the rest are returned here.
  for (std::size_t i = 1; i < held.size(); ++i) pool_.release(held[i]);
}

TEST_F(CheckWithFakemill, CancelWhileEveryServerIsHeldEndsTheWait) {
  const std::vector<LeaseId> held = LeaseAll(pool_, ServerPool::kServerCount);
  ProgressReporter reporter(sink_, true);
  auto checked = std::async(std::launch::async, [&] { return CheckDocuments(reporter, leases_, {L"fake:pages:3"}, true); });
  // The cancel must end the wait for a lease within the bound, although no server is ever freed.
  sink_.cancels.RequestCancel();
  EXPECT_EQ(checked.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_FALSE(checked.get());
  for (const LeaseId lease : held) pool_.release(lease);
}

TEST_F(CheckWithFakemill, TheCheckerThreadKeepsItsResultUnlessCancelled) {
  // After Run, result() holds the counted documents, without the one of 0 pages.
  CCheckerThread checker(leases_, {L"fake:pages:4", L"fake:pages:0"}, true);
  checker.Run(sink_);
  EXPECT_EQ(checker.result(), (std::vector<CheckedDocument>{{L"fake:pages:4", 4}}));

  CCheckerThread canceled(leases_, {L"fake:pages:4"}, true);
  sink_.cancels.RequestCancel();
  // Run after a cancel leaves no result.
  canceled.Run(sink_);
  EXPECT_FALSE(canceled.result());
}

// Servers that end before they connect: the check shows why and adds nothing, rather
// than waiting for a server that will never come.
TEST(CheckWithDyingServers, ShowsWhyAndAddsNothing) {
  const PoolWorld world(FAKEMILL_PROGRAM);
  // With this variable set, the scripted servers end before they connect; the shown message gives
  // pagemill exit code 3.
  const ScopedEnv start("FAKEMILL_START", "exit");
  ServerPool pool;
  PoolLeases leases(pool);
  RecordingSink sink;
  sink.AnswerWaits(true);
  ProgressReporter reporter(sink, true);
  // The check is asked one question, carrying the start-up error, and it adds nothing.
  auto checked = std::async(std::launch::async, [&] { return CheckDocuments(reporter, leases, {L"a.pdf"}, false); });
  // The bound only proves that the check does not wait for ever.
  ASSERT_EQ(checked.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_FALSE(checked.get());
  EXPECT_EQ(sink.Count<WaitForContinueEvent>(), 1);
  EXPECT_TRUE(sink.shownText().ends_with(
      L"Error: No stamping server is running, and none could be started. Look at the servers' log, pagemill.log in "
          L"the program's data folder, then try again. (No pagemill server could be started: pagemill ended with exit "
          L"code 3 before it connected)"))
      << WideToUtf8(sink.shownText());
}

TEST(DocumentListPlacement, RowsAlreadyListedAreTakenWithoutACheckComparingPathsExactly) {
  // AllAlreadyListed returns the stored counts in input order only when every path is listed
  // exactly as given. An empty list, a case difference or one new path gives nullopt.
  DocumentList list;
  EXPECT_FALSE(list.AllAlreadyListed({L"/d/a.pdf"})) << "an empty list lists nothing";
  list.InsertRow(9, {L"/d/a.pdf", 3});
  list.InsertRow(9, {L"/d/b.pdf", 5});
  EXPECT_EQ(list.AllAlreadyListed({L"/d/b.pdf", L"/d/a.pdf"}),
            (std::vector<CheckedDocument>{{L"/d/b.pdf", 5}, {L"/d/a.pdf", 3}}));
  EXPECT_FALSE(list.AllAlreadyListed({L"/d/A.pdf"}));
  EXPECT_FALSE(list.AllAlreadyListed({L"/d/a.pdf", L"/d/new.pdf"}));
}

TEST(DocumentListPlacement, AListedDocumentCheckedAgainMovesToTheInsertPosition) {
  DocumentList list;
  for (const wchar_t* path : {L"r0", L"r1", L"r2", L"r3", L"r4", L"r5"}) list.InsertRow(99, {path, 1});
  // Position 4 is counted in the list before the move, that is, just before r4. Once r0 and r1
  // leave their rows, r4 is at index 2, so the three rows go in there and 2 is returned. r1 keeps
  // the new count of 4.
  const std::size_t first = list.Place({{L"r0", 2}, {L"r1", 4}, {L"new", 1}}, 4);
  EXPECT_EQ(first, 2u);
  std::vector<std::wstring> order;
  for (std::size_t row = 0; row < list.RowCount(); ++row) order.push_back(list.RowPath(row));
  EXPECT_EQ(order, (std::vector<std::wstring>{L"r2", L"r3", L"r0", L"r1", L"new", L"r4", L"r5"}));
  EXPECT_EQ(list.Row(3).page_count, 4u);
  // A position past the end appends, at index 7 after the seven rows.
  EXPECT_EQ(list.Place({{L"R5", 1}}, 1000), 7u) << "case differs: a new row, appended";
}

class CheckWithPagemill : public ::testing::Test {
 protected:
  // This fixture uses the real pagemill servers rather than scripted ones.
  CheckWithPagemill() : world_(PAGEMILL_PROGRAM), pool_(), leases_(pool_) { sink_.AnswerWaits(true); }

  CheckFolder scratch_;
  PoolWorld world_;
  ServerPool pool_;
  PoolLeases leases_;
  RecordingSink sink_;
};

TEST_F(CheckWithPagemill, CountsRealDocumentsAndRefusesATextFileNamedDirectly) {
  const fs::path folder = scratch_.root() / "drop";
  fs::create_directories(folder);
  // Written as other writers write: in object streams, and linearized.
  Touch(scratch_.root() / "ELEVEN.PDF",
        pagemill::testing::rewritten_by_qpdf(pagemill::testing::pdf_with_pages(11, "11"), "--object-streams=generate"));
  Touch(folder / "five.Pdf", pagemill::testing::rewritten_by_qpdf(pagemill::testing::pdf_with_pages(5, "5"), "--linearize"));
  Touch(folder / "ignored.txt", "just text");
  Touch(scratch_.root() / "named.txt", "just text");
  // A scan of two frames, its extension in capitals too.
  const std::string make_tiff = "/usr/bin/convert -size 8x8 xc:white xc:black '" + (folder / "scan.TIF").string() + "'";
  ASSERT_EQ(std::system(make_tiff.c_str()), 0) << make_tiff;
  ProgressReporter reporter(sink_, true);
  const auto checked =
      CheckDocuments(reporter, leases_, {W(scratch_.root() / "ELEVEN.PDF"), W(scratch_.root() / "named.txt"), W(folder)}, true);
  ASSERT_TRUE(checked);
  ASSERT_EQ(checked->size(), 3u);
  EXPECT_EQ(checked->front(), (CheckedDocument{W(scratch_.root() / "ELEVEN.PDF"), 11})) << "named documents first";
  // The folder's documents in the order the file system lists them.
  const std::set<std::pair<std::wstring, std::uint32_t>> found{{(*checked)[1].path, (*checked)[1].page_count},
                                                               {(*checked)[2].path, (*checked)[2].page_count}};
  EXPECT_EQ(found, (std::set<std::pair<std::wstring, std::uint32_t>>{{W(folder / "five.Pdf"), 5},
                                                                     {W(folder / "scan.TIF"), 2}}));
  EXPECT_NE(sink_.shownText().find(W(scratch_.root() / "named.txt") +
                                   L" is not a PDF document, a TIFF image or a JPEG image."),
            std::wstring::npos);
  EXPECT_EQ(sink_.Count<WaitForContinueEvent>(), 1);
}

}  // namespace
}  // namespace deskmill
