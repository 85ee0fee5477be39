/*
 * Drives RunJob, which stamps Bates numbers onto a list of documents or takes them off again,
 * against ScriptedLeases. ScriptedLeases is a scripted pool of servers: each send, receive,
 * release and restart is appended to pool.calls, and its files live in pool.disk. Each test builds
 * DocumentEntry values through the fixture, runs the job on the test's thread with ThreadMain,
 * then checks the call order, the texts saved into each file, the CSV and shown log written to a
 * RecordingSink, and that the servers are idle again. Tests that undo run a Stamp first, because
 * the undo works on the files and names that stamp left in pool.disk. Parameterized suites replay
 * a case with quick and slow saves, or with the keeper failing at a chosen record.
 */
#include "deskmill/src/core/runs/run_job.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <thread>

#include "deskmill/tests/plain_stamp_settings.h"
#include "deskmill/tests/recording_sink.h"
#include "deskmill/tests/scripted_leases.h"

namespace deskmill {
namespace {

using testing::RecordingKeeper;
using testing::RecordingSink;
using testing::RenameRecorder;
using testing::ScriptedLeases;

// Settings whose stamp text is the Bates number pattern; with the empty default template no
// save-as call is made, as the first test's plain save shows.
StampJob::Settings Bates(std::string document_rename = {}) {
  StampJob::Settings settings = testing::PlainStampSettings("[bates-number:0001]");
  settings.document_rename_template = std::move(document_rename);
  return settings;
}

// Documents as the list shows them: name and listed page count.
struct Listed {
  std::string path;
  // Page count the list gives; the first numbers sent are chained from it, and it may differ from
  // real_pages to force a renumbering.
  int listed_pages;
  // Pages the scripted file really has, stored on pool.disk by Entries.
  int real_pages;
  // Encrypted files are refused and logged as not stamped.
  bool encrypted = false;
};

// One sink, rename recorder and keeper serve every run in a test, so a Stamp followed by an Undo
// reports into the same recorders.
class RunJobTest : public ::testing::Test {
 protected:
  // Writes each document's real page count and encryption into pool.disk before the run, then
  // lists it with its name widened from UTF-8 and its listed page count, with the rename recorder
  // attached so renames and stamp states come back.
  std::vector<DocumentEntry> Entries(ScriptedLeases& pool, const std::vector<Listed>& listed) {
    std::vector<DocumentEntry> entries;
    for (const Listed& document : listed) {
      pool.disk[document.path] = {document.real_pages, document.encrypted};
      // The index is the count so far, so entries are numbered 0, 1, 2 in list order.
      entries.push_back(DocumentEntry{&renames, static_cast<std::int32_t>(entries.size()), Utf8ToWide(document.path),
                                      document.listed_pages});
    }
    return entries;
  }
  // The checks after this call rely on ThreadMain returning only once the run has ended.
  void Stamp(ScriptedLeases& pool, const std::vector<Listed>& listed, StampJob::Settings settings = Bates()) {
    StampJob job(settings);
    job.SetRunTotals(static_cast<std::int32_t>(listed.size()), 1000);
    RunJob run(std::move(job), Entries(pool, listed), sink, pool);
    run.SetRenameKeeper(&keeper, false);
    run.ThreadMain();
  }
  // The entries must already carry the names the files have now, such as the new names a renaming
  // Stamp left.
  void Undo(ScriptedLeases& pool, std::vector<DocumentEntry> entries) {
    RunJob run(std::move(entries), sink, pool);
    run.SetRenameKeeper(&keeper, false);
    run.ThreadMain();
  }

  // Collects progress events, the CSV, the shown log and the cancel flag.
  RecordingSink sink;
  // Records renames and stamp states reported per document.
  RenameRecorder renames;
  // Records the rename records kept.
  RecordingKeeper keeper;
};

// A field is quoted only when it holds a comma, a quote or a line break; inner quotes are doubled,
// and the empty string stays empty.
TEST(CsvField, QuotedOnlyWhenItWouldBreakTheColumns) {
  EXPECT_EQ(CsvField("/d/a.pdf"), "/d/a.pdf");
  EXPECT_EQ(CsvField("/d/a,b.pdf"), "\"/d/a,b.pdf\"");
  EXPECT_EQ(CsvField("say \"hi\", then"), "\"say \"\"hi\"\", then\"");
  EXPECT_EQ(CsvField("two\r\nlines"), "\"two\r\nlines\"");
  EXPECT_EQ(CsvField(""), "");
}

// With five servers, all three stamp requests go out before any answer is read; numbers chain by
// listed pages: a takes 0001-0002, b 0003-0005, c starts at 0006.
TEST_F(RunJobTest, ThreeDocumentsGoOutBeforeTheFirstAnswerAndAreSavedInListOrder) {
  ScriptedLeases pool(5);
  Stamp(pool, {{"/d/a.pdf", 2, 2}, {"/d/b.pdf", 3, 3}, {"/d/c.pdf", 1, 1}});
  const std::vector<std::string> expected = {
      "send /nbl/stamp /d/a.pdf 2 0001", "send /nbl/stamp /d/b.pdf 3 0003", "send /nbl/stamp /d/c.pdf 1 0006",
      "receive stamp /d/a.pdf",             "send /nbl/save",                     "receive save /d/a.pdf",
      "release",                            "receive stamp /d/b.pdf",             "send /nbl/save",
  };
  // Only the first nine calls are fixed; the order after them depends on later answers.
  ASSERT_GE(pool.calls.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(pool.calls.begin(), pool.calls.begin() + 9), expected);
  EXPECT_EQ(pool.disk["/d/c.pdf"].saved_texts, std::vector<std::string>{"0006"});
  // All five servers are idle again and none was restarted, since no document failed.
  EXPECT_EQ(pool.idle(), 5);
  EXPECT_EQ(pool.CountCalls("restart"), 0);
  EXPECT_EQ(sink.csvText(),
            "Bates,Number,File,New Name (if renamed) ,Error (if any)\n"
            "0001,0002,/d/a.pdf,,\n"
            "0003,0005,/d/b.pdf,,\n"
            "0006,0006,/d/c.pdf,,\n");
  EXPECT_EQ(sink.shownText(),
            L"0001-0002  /d/a.pdf\r\n0003-0005  /d/b.pdf\r\n0006-0006  /d/c.pdf\r\n");
  // For these six pages the progress range set by the first event is 12, and the last position
  // reaches it.
  EXPECT_EQ(sink.positions().back(), 12u);
  EXPECT_EQ(std::get<SetRangeEvent>(sink.events().front()).high, 12);
  EXPECT_TRUE(std::holds_alternative<FinishedEvent>(sink.events().back()));
}

TEST_F(RunJobTest, SavesRunWhileLaterStampAnswersAreTaken) {
  ScriptedLeases pool(5);
  // Save answers come after later stamp answers here, so the saves overlap the later stamps.
  pool.slow_saves = true;
  Stamp(pool, {{"/d/a.pdf", 2, 2}, {"/d/b.pdf", 3, 3}, {"/d/c.pdf", 1, 1}});
  // Index of a call in pool.calls, or its size if the call never came.
  const auto position = [&](const std::string& call) {
    return std::find(pool.calls.begin(), pool.calls.end(), call) - pool.calls.begin();
  };
  // Every save is on its way before the first one is finished.
  EXPECT_LT(position("receive stamp /d/c.pdf"), position("receive save /d/a.pdf"));
  EXPECT_EQ(pool.CountCalls("send /nbl/save"), 3);
  EXPECT_EQ(sink.shownText(), L"0001-0002  /d/a.pdf\r\n0003-0005  /d/b.pdf\r\n0006-0006  /d/c.pdf\r\n");
  EXPECT_EQ(pool.idle(), 5);
}

// Whether saves finish before later stamp answers are taken or run alongside them, the
// run's results are the same and in list order.
TEST_F(RunJobTest, ResultsDoNotDependOnWhetherSavesOrStampsAnswerFirst) {
  // Each case runs with quick and with slow saves; restarts is how many servers the run restarts
  // in that case.
  const struct {
    const char* name;
    std::vector<Listed> listed;
    std::string csv;
    int restarts;
  } cases[] = {
      {"in order",
       {{"/d/a.pdf", 2, 2}, {"/d/b.pdf", 3, 3}, {"/d/c.pdf", 1, 1}},
       "0001,0002,/d/a.pdf,,\n0003,0005,/d/b.pdf,,\n0006,0006,/d/c.pdf,,\n",
       0},
      {"encrypted in the middle",
       {{"/d/a.pdf", 2, 2}, {"/d/secret.pdf", 3, 3, true}, {"/d/c.pdf", 1, 1}, {"/d/d.pdf", 1, 1}},
       "0001,0002,/d/a.pdf,,\n,,/d/secret.pdf,,Not stamped. The file is encrypted and cannot be modified.\n"
       "0006,0006,/d/c.pdf,,\n0007,0007,/d/d.pdf,,\n",
       1},
      {"count wrong",
       {{"/d/a.pdf", 3, 3}, {"/d/b.pdf", 10, 12}, {"/d/c.pdf", 2, 2}},
       "0001,0003,/d/a.pdf,,\n0004,0015,/d/b.pdf,,\n0016,0017,/d/c.pdf,,\n",
       2},
  };
  // In the encrypted case secret.pdf still uses up 0003-0005, so c starts at 0006; in the count
  // case b's 12 real pages push c to 0016-0017.
  for (const auto& scenario : cases) {
    for (const bool slow_saves : {false, true}) {
      SCOPED_TRACE(std::string(scenario.name) + (slow_saves ? ", slow saves" : ""));
      ScriptedLeases pool(5);
      pool.slow_saves = slow_saves;
      RecordingSink results;
      StampJob job(Bates());
      job.SetRunTotals(static_cast<std::int32_t>(scenario.listed.size()), 1000);
      // The temporary RunJob is run and destroyed within the statement, before results are
      // checked.
      RunJob(std::move(job), Entries(pool, scenario.listed), results, pool).ThreadMain();
      EXPECT_EQ(results.csvText(), std::string(kCsvHeader) + scenario.csv);
      EXPECT_EQ(pool.CountCalls("restart"), scenario.restarts);
      EXPECT_EQ(pool.idle(), 5);
    }
  }
}

// b is listed as 10 pages but has 12: it is sent again with 12 pages from 0004, ending 0015, and
// c, first numbered after b's listed pages, is sent again starting at 0016.
TEST_F(RunJobTest, WrongCountRenumbersThatDocumentAndEveryLaterOneOnFreshServers) {
  ScriptedLeases pool(5);
  Stamp(pool, {{"/d/a.pdf", 3, 3}, {"/d/b.pdf", 10, 12}, {"/d/c.pdf", 2, 2}});
  // a is not renumbered: its last page keeps 0003.
  EXPECT_EQ(pool.disk["/d/a.pdf"].saved_texts.back(), "0003");
  const auto& b = pool.disk["/d/b.pdf"].saved_texts;
  ASSERT_EQ(b.size(), 12u);
  EXPECT_EQ(b.front(), "0004");
  EXPECT_EQ(b.back(), "0015");
  EXPECT_EQ(pool.disk["/d/c.pdf"].saved_texts, (std::vector<std::string>{"0016", "0017"}));
  // Each renumbered stamp request goes out once.
  EXPECT_EQ(pool.CountCalls("send /nbl/stamp /d/b.pdf 12 0004"), 1);
  EXPECT_EQ(pool.CountCalls("send /nbl/stamp /d/c.pdf 2 0016"), 1);
  EXPECT_EQ(pool.CountCalls("restart"), 2);  // the servers that held b and c unsaved
  EXPECT_EQ(pool.idle(), 5);
  EXPECT_NE(sink.csvText().find("0004,0015,/d/b.pdf,,\n0016,0017,/d/c.pdf,,\n"), std::string::npos);
}

// A stamp request without stamps is refused by the server: the document goes out as
// one page, and the real count renumbers it.
TEST_F(RunJobTest, DocumentListedWithNoPagesIsStampedAgainWithItsRealCount) {
  // a is listed with 0 pages but has 4, so it ends up with 0001-0004; one.pdf, listed 0 but truly
  // 1, follows at 0005.
  ScriptedLeases pool(5);
  Stamp(pool, {{"/d/a.pdf", 0, 4}, {"/d/one.pdf", 0, 1}});
  EXPECT_EQ(pool.CountCalls("send /nbl/stamp /d/a.pdf 1 0001"), 1);
  EXPECT_EQ(pool.CountCalls("send /nbl/stamp /d/a.pdf 4 0001"), 1);
  // No request is ever sent with a page count of 0.
  EXPECT_EQ(pool.CountCalls("send /nbl/stamp /d/a.pdf 0"), 0);
  EXPECT_EQ(pool.disk["/d/one.pdf"].saved_texts, std::vector<std::string>{"0005"});
  EXPECT_EQ(pool.disk["/d/a.pdf"].saved_texts.size(), 4u);
  EXPECT_EQ(pool.disk["/d/a.pdf"].saved_texts.front(), "0001");
}

// The template [first-bates:0001] names the file after its first number, so old, name.pdf is saved
// as 0001.pdf; the comma makes its old name a quoted CSV field, while the log shows only the new
// name.
TEST_F(RunJobTest, RenamedDocumentIsLoggedUnderItsNewNameAndReportedToTheDocumentsPage) {
  ScriptedLeases pool(5);
  Stamp(pool, {{"/d/old, name.pdf", 2, 2}}, Bates("[first-bates:0001]"));
  EXPECT_TRUE(pool.disk.contains("/d/0001.pdf"));
  EXPECT_EQ(pool.CountCalls("send /nbl/save as /d/0001.pdf"), 1);
  EXPECT_EQ(sink.shownText(), L"0001-0002  /d/0001.pdf\r\n");
  EXPECT_EQ(sink.csvText(), std::string(kCsvHeader) + "0001,0002,\"/d/old, name.pdf\",/d/0001.pdf,\n");
  EXPECT_EQ(renames.renames, (std::vector<RenamedDocument>{{0, L"/d/old, name.pdf", L"/d/0001.pdf"}}));
}

// Two documents renamed to one name: the second save goes out only once the first has
// answered, so that the server refuses it before it writes anything, whichever answers
// come first.
TEST_F(RunJobTest, TwoSavesToOneNameAreNeverInFlightTogether) {
  // Both orders of answers are tried; the template Same gives every document one new name.
  for (const bool slow_saves : {false, true}) {
    SCOPED_TRACE(slow_saves ? "slow saves" : "quick saves");
    ScriptedLeases pool(5);
    pool.slow_saves = slow_saves;
    RecordingSink results;
    StampJob job(Bates("Same"));
    job.SetRunTotals(3, 1000);
    RunJob(std::move(job), Entries(pool, {{"/d/a.pdf", 1, 1}, {"/d/b.pdf", 1, 1}, {"/d/c.pdf", 1, 1}}), results, pool)
        .ThreadMain();
    // From the point a's save is answered, exactly two more saves to Same.pdf are sent, for b and
    // c.
    const auto first = std::find(pool.calls.begin(), pool.calls.end(), "receive save /d/a.pdf");
    EXPECT_EQ(std::count(first, pool.calls.end(), "send /nbl/save as /d/Same.pdf"), 2);
    EXPECT_EQ(results.csvText(), std::string(kCsvHeader) +
                                     "0001,0001,/d/a.pdf,/d/Same.pdf,\n"
                                     ",,/d/b.pdf,,Not stamped. /d/Same.pdf: File exists\n"
                                     ",,/d/c.pdf,,Not stamped. /d/Same.pdf: File exists\n");
    // b's refused save leaves the file unstamped.
    EXPECT_FALSE(pool.disk["/d/b.pdf"].stamped);
    EXPECT_EQ(pool.idle(), 5);
  }
}

// secret.pdf's three listed pages are used up though nothing is stamped, so c gets 0006, and one
// server is restarted.
TEST_F(RunJobTest, EncryptedDocumentInTheMiddleGetsOneErrorAndUsesUpItsNumbers) {
  ScriptedLeases pool(5);
  Stamp(pool, {{"/d/a.pdf", 2, 2}, {"/d/secret.pdf", 3, 3, true}, {"/d/c.pdf", 1, 1}});
  EXPECT_EQ(sink.csvText(), std::string(kCsvHeader) +
                                "0001,0002,/d/a.pdf,,\n"
                                ",,/d/secret.pdf,,Not stamped. The file is encrypted and cannot be modified.\n"
                                "0006,0006,/d/c.pdf,,\n");
  // The log gives the reason on its own line; the CSV keeps it on the document's row.
  EXPECT_NE(sink.shownText().find(L"/d/secret.pdf was not stamped and is unchanged:\r\nThe file is encrypted and cannot be modified.\r\n"),
            std::wstring::npos);
  EXPECT_FALSE(pool.disk["/d/secret.pdf"].stamped);
  EXPECT_EQ(pool.CountCalls("restart"), 1);
  EXPECT_EQ(pool.idle(), 5);
}

TEST_F(RunJobTest, CancelCompletesTheSaveInFlightAndLeavesUnsavedStampsOffTheDisk) {
  ScriptedLeases pool(5);
  // With five servers all five stamps are out; cancel is requested the moment b's stamp answer is
  // read.
  pool.on_receive = [&](const std::string& call) {
    if (call == "receive stamp /d/b.pdf") sink.cancels.RequestCancel();
  };
  Stamp(pool, {{"/d/a.pdf", 1, 1}, {"/d/b.pdf", 1, 1}, {"/d/c.pdf", 1, 1}, {"/d/d.pdf", 1, 1}, {"/d/e.pdf", 1, 1}});
  EXPECT_TRUE(pool.disk["/d/a.pdf"].stamped);
  EXPECT_TRUE(pool.disk["/d/b.pdf"].stamped);  // its save was in flight
  for (const char* unsaved : {"/d/c.pdf", "/d/d.pdf", "/d/e.pdf"}) EXPECT_FALSE(pool.disk[unsaved].stamped) << unsaved;
  // c, d and e were stamped but not saved, so their three servers are restarted instead and their
  // files stay unchanged.
  EXPECT_EQ(pool.CountCalls("restart"), 3);
  EXPECT_EQ(pool.idle(), 5);
  // Every document the run did not save is named, in the log and in the CSV.
  const std::string canceled = "the run was canceled first; stamp it in a new run.";
  std::wstring log = L"0001-0001  /d/a.pdf\r\n0002-0002  /d/b.pdf\r\n";
  std::string csv = std::string(kCsvHeader) + "0001,0001,/d/a.pdf,,\n0002,0002,/d/b.pdf,,\n";
  for (const char* unsaved : {"/d/c.pdf", "/d/d.pdf", "/d/e.pdf"}) {
    log += Utf8ToWide(std::string(unsaved) + " was not stamped: " + canceled) + L"\r\n";
    csv += std::string(",,") + unsaved + ",,Not stamped: " + canceled + "\n";
  }
  EXPECT_EQ(sink.shownText(), log + L"Canceled\r\n");
  EXPECT_EQ(sink.csvText(), csv);
  // The bar stands after the last document saved: 3 of 15.
  EXPECT_EQ(sink.positions().back(), 6u);
}

TEST_F(RunJobTest, ReplacementThatCannotStartIsLoggedAndARunWithNothingLeftEnds) {
  // A single server, whose replacement always fails with this message.
  ScriptedLeases pool(1);
  pool.replacement_failure = "Could not find pagemill.exe.";
  // secret.pdf is encrypted, so the only server is lost after it and no replacement starts; with
  // nothing left to stamp, the run just ends.
  Stamp(pool, {{"/d/a.pdf", 1, 1}, {"/d/secret.pdf", 1, 1, true}});
  EXPECT_TRUE(pool.disk["/d/a.pdf"].stamped);
  EXPECT_NE(sink.shownText().find(L"(Could not find pagemill.exe.)\r\n"), std::wstring::npos);
  // No server is left to return, so idle is 0.
  EXPECT_EQ(pool.idle(), 0);
}

// Waiting would be for ever: the run ends and says why.
TEST_F(RunJobTest, RunWithDocumentsLeftButNoServerToComeEndsWithTheReason) {
  // The encrypted document comes first here, so b is still waiting when the only server is lost.
  ScriptedLeases pool(1);
  pool.replacement_failure = "Could not find pagemill.exe.";
  Stamp(pool, {{"/d/secret.pdf", 1, 1, true}, {"/d/b.pdf", 1, 1}});
  EXPECT_TRUE(sink.shownText().ends_with(
      L"A stamping server could not be started to replace one; the work goes on without it. (Could not find "
      L"pagemill.exe.)\r\nThe run stopped. No stamping server is running, and none could be started. Look at the "
      L"servers' log, pagemill.log in the program's data folder, then try again. (No pagemill server is "
      L"running.)\r\n/d/b.pdf was not stamped: the run stopped first; stamp it in a new run.\r\n"))
      << WideToUtf8(sink.shownText());
  EXPECT_TRUE(sink.csvText().ends_with(",,/d/b.pdf,,Not stamped: the run stopped first; stamp it in a new run.\n"))
      << sink.csvText();
  EXPECT_FALSE(pool.disk["/d/b.pdf"].stamped);
  // Even a stopped run ends with a FinishedEvent.
  EXPECT_TRUE(std::holds_alternative<FinishedEvent>(sink.events().back()));
}

TEST_F(RunJobTest, MoreDocumentsThanServersWaitForIdleServers) {
  // Two servers for seven documents of 1 to 7 pages: 6.pdf starts after 1+2+...+6 = 21 numbers, so
  // it runs from 0022 to 0028.
  ScriptedLeases pool(2);
  std::vector<Listed> listed;
  for (int i = 0; i < 7; ++i) listed.push_back({"/d/" + std::to_string(i) + ".pdf", i + 1, i + 1});
  Stamp(pool, listed);
  EXPECT_EQ(pool.disk["/d/6.pdf"].saved_texts.front(), "0022");
  EXPECT_EQ(pool.disk["/d/6.pdf"].saved_texts.back(), "0028");
  EXPECT_EQ(pool.idle(), 2);
}

// Twelve one-page documents are stamped first, then undone through entries with no rename
// recorder.
TEST_F(RunJobTest, UndoKeepsFiveInFlightAndLogsInListOrder) {
  ScriptedLeases pool(5);
  std::vector<Listed> listed;
  for (int i = 0; i < 12; ++i) listed.push_back({"/d/" + std::to_string(i) + ".pdf", 1, 1});
  Stamp(pool, listed);
  RecordingSink undo_sink;
  std::vector<DocumentEntry> entries;
  for (int i = 0; i < 12; ++i) entries.push_back({nullptr, i, Utf8ToWide(listed[static_cast<std::size_t>(i)].path), 1});
  pool.calls.clear();
  RunJob undo(std::move(entries), undo_sink, pool);
  undo.ThreadMain();
  // Five undos go out before the first answer, and the first answer read is for 0.pdf.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(pool.calls[static_cast<std::size_t>(i)].starts_with("send /nbl/undo")) << i;
  EXPECT_EQ(pool.calls[5], "receive undo /d/0.pdf");
  std::wstring expected;
  for (int i = 0; i < 12; ++i) expected += L"Removed Bates numbers from /d/" + std::to_wstring(i) + L".pdf.\r\n";
  EXPECT_EQ(undo_sink.shownText(), expected);
  // An undo writes no CSV rows.
  EXPECT_EQ(undo_sink.csvText(), "");
  EXPECT_EQ(undo_sink.positions().back(), 12u);
  // Every file on disk is unstamped again.
  for (const auto& [path, document] : pool.disk) EXPECT_FALSE(document.stamped) << path;
  EXPECT_EQ(pool.idle(), 5);
}

// The stamp renames old.pdf to 0001.pdf; the undo entry takes that new name and index 3, and the
// recorder gets index 3 back with the names swapped.
TEST_F(RunJobTest, UndoOfRenamedDocumentTakesItsOldNameBack) {
  ScriptedLeases pool(5);
  Stamp(pool, {{"/d/old.pdf", 2, 2}}, Bates("[first-bates:0001]"));
  renames.renames.clear();
  Undo(pool, {DocumentEntry{&renames, 3, L"/d/0001.pdf", 2}});
  EXPECT_TRUE(pool.disk.contains("/d/old.pdf"));
  EXPECT_EQ(renames.renames, (std::vector<RenamedDocument>{{3, L"/d/0001.pdf", L"/d/old.pdf"}}));
}

// plain.pdf was never stamped and next.pdf was; the one server refuses the first undo and then
// undoes next.pdf, with each lease released and none restarted.
TEST_F(RunJobTest, UndoOfDocumentNeverStampedKeepsTheServer) {
  ScriptedLeases pool(1);
  pool.disk["/d/plain.pdf"] = {1};
  pool.disk["/d/next.pdf"] = {1, false, true};
  Undo(pool, {DocumentEntry{nullptr, 0, L"/d/plain.pdf", 1}, DocumentEntry{nullptr, 1, L"/d/next.pdf", 1}});
  EXPECT_EQ(sink.shownText(),
            L"Bates numbers were not removed from /d/plain.pdf:\r\nThe file has no stamp to undo.\r\n"
            L"Removed Bates numbers from /d/next.pdf.\r\n");
  EXPECT_EQ(pool.CountCalls("restart"), 0);
  EXPECT_EQ(pool.CountCalls("release"), 2);
}

// The answers that have come when the user cancels are read and told: those undos were
// carried out. The documents never sent are named.
TEST_F(RunJobTest, CancelDuringUndoTellsTheUndosAnsweredAndNamesTheRest) {
  // Eight stamped one-page documents: 0 to 4 go out first, and the cancel comes as 1's answer is
  // read; the answers already due for 2 to 5 are still read.
  ScriptedLeases pool(5);
  for (int i = 0; i < 8; ++i) pool.disk["/d/" + std::to_string(i) + ".pdf"] = {1, false, true};
  pool.on_receive = [&](const std::string& call) {
    if (call == "receive undo /d/1.pdf") sink.cancels.RequestCancel();
  };
  std::vector<DocumentEntry> entries;
  for (int i = 0; i < 8; ++i) entries.push_back({nullptr, i, L"/d/" + std::to_wstring(i) + L".pdf", 1});
  Undo(pool, std::move(entries));
  std::wstring expected;
  for (int i = 0; i < 6; ++i) expected += L"Removed Bates numbers from /d/" + std::to_wstring(i) + L".pdf.\r\n";
  for (int i = 6; i < 8; ++i)
    expected += L"Bates numbers were not removed from /d/" + std::to_wstring(i) + L".pdf: the run was canceled first.\r\n";
  EXPECT_EQ(sink.shownText(), expected + L"Canceled\r\n");
  // Only 6 and 7, never sent, keep their stamps.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(pool.disk["/d/" + std::to_string(i) + ".pdf"].stamped, i >= 6) << i;
  EXPECT_EQ(pool.CountCalls("restart"), 0);
  EXPECT_EQ(pool.idle(), 5);
}

// A program killed at any moment must find each document under the name it has on disk:
// a rename reaches the keeper before the save that makes it goes out, and again as soon
// as its answer is read, before anything else is sent; an undo's as soon as its answer
// is read. The Documents page learns which documents carry a stamp now.
class RunJobKeepingTest : public RunJobTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RunJobKeepingTest, EachRenameIsKeptBeforeItsSaveAndAgainBeforeAnythingElseIsSent) {
  ScriptedLeases pool(5);
  pool.slow_saves = GetParam();
  // Keep records go into pool.calls, so they share one order with the sends and receives.
  keeper.on_keep = [&](const std::string& record) { pool.calls.push_back("keep " + record); };
  Stamp(pool, {{"/d/a.pdf", 2, 2}, {"/d/b.pdf", 1, 1}, {"/d/c.pdf", 3, 3}}, Bates("[first-bates:0001]"));
  const auto at = [&](const std::string& call) {
    const auto found = std::find(pool.calls.begin(), pool.calls.end(), call);
    EXPECT_NE(found, pool.calls.end()) << call;
    return found - pool.calls.begin();
  };
  for (const auto& [old_path, new_path] : std::vector<std::pair<std::string, std::string>>{
           {"/d/a.pdf", "/d/0001.pdf"}, {"/d/b.pdf", "/d/0003.pdf"}, {"/d/c.pdf", "/d/0004.pdf"}}) {
    SCOPED_TRACE(old_path);
    // The sent record precedes the save-as that makes the rename, and the done record is the very
    // next call after that save's answer.
    EXPECT_LT(at("keep sent " + old_path + " " + new_path), at("send /nbl/save as " + new_path));
    EXPECT_EQ(at("keep done " + old_path + " " + new_path), at("receive save " + old_path) + 1);
  }
  // a's two pages give b 0003 and c 0004; the recorder learns each new name and that it now
  // carries a stamp.
  EXPECT_EQ(renames.stamped, (std::vector<StampedDocument>{
                                 {0, L"/d/0001.pdf", true}, {1, L"/d/0003.pdf", true}, {2, L"/d/0004.pdf", true}}));

  pool.calls.clear();
  renames.stamped.clear();
  // Undoing 0001.pdf keeps the way back to a.pdf right after its answer and reports the document
  // unstamped.
  Undo(pool, {DocumentEntry{&renames, 0, L"/d/0001.pdf", 2}});
  EXPECT_EQ(at("keep done /d/0001.pdf /d/a.pdf"), at("receive undo /d/0001.pdf") + 1);
  EXPECT_EQ(renames.stamped, (std::vector<StampedDocument>{{0, L"/d/a.pdf", false}}));
}

INSTANTIATE_TEST_SUITE_P(QuickAndSlowSaves, RunJobKeepingTest, ::testing::Bool());

// Names that cannot be kept (a full disk): the first that fails before its save is
// asked about, the run going on when the window lets it; one that fails only once
// answered is told in the log. Once told, the user is not asked again in that run.
struct LostNames {
  // Case name, also used as the instance's test name.
  const char* name;
  const char* failing;  // records whose keeping fails: "sent " or "done "
  // How many questions the run asks: 1 when keeping fails before the save, 0 once answered.
  int questions;
  // Text expected in the log before the two documents' lines.
  const wchar_t* told;
};

// The first case asks whether to go on; the second only tells of the failure in the log.
const LostNames kLostNames[] = {
    {"BeforeTheSave", "sent ", 1,
     L"The new name of /d/0001.pdf cannot be kept beside the program's settings: No space left on device\r\n"
     L"Should the program stop before the run is over, the list would not find the documents renamed from here on. "
     L"Go on with the run?\r\n"},
    {"OnceAnswered", "done ", 0,
     L"The new name of /d/0001.pdf could not be kept beside the program's settings: No space left on device\r\n"
     L"Should the program stop before the run is over, the list would not find the documents renamed from here on."
     L"\r\n"},
};

// Named by its case in the test's name.
void PrintTo(const LostNames& lost, std::ostream* out) { *out << lost.name; }

class RunJobLostNamesTest : public RunJobTest, public ::testing::WithParamInterface<LostNames> {};

TEST_P(RunJobLostNamesTest, TheUserIsToldOnceAndTheRunGoesOn) {
  ScriptedLeases pool(5);
  // The sink answers each wait so the run goes on past the question.
  sink.AnswerWaits(true);
  // Each keep call sets the keeper's failure for that record, so only records starting with the
  // case's prefix fail.
  keeper.on_keep = [&](const std::string& record) {
    keeper.failure = record.starts_with(GetParam().failing) ? "No space left on device" : "";
  };
  Stamp(pool, {{"/d/a.pdf", 1, 1}, {"/d/b.pdf", 1, 1}}, Bates("[first-bates:0001]"));
  // Both renames still happen, though their names could not be kept.
  EXPECT_TRUE(pool.disk.contains("/d/0001.pdf") && pool.disk.contains("/d/0002.pdf"));
  int questions = 0;
  // Only waits carrying a question are counted.
  for (const ProgressEvent& event : sink.events())
    if (const auto* wait = std::get_if<WaitForContinueEvent>(&event); wait && !wait->question.empty()) ++questions;
  EXPECT_EQ(questions, GetParam().questions);
  // The failure is told once, before both documents' lines, though b's keeping failed too.
  EXPECT_EQ(sink.shownText(), std::wstring(GetParam().told) + L"0001-0001  /d/0001.pdf\r\n0002-0002  /d/0002.pdf\r\n");
}

// Each instance is named after its case, as BeforeTheSave or OnceAnswered.
INSTANTIATE_TEST_SUITE_P(Failing, RunJobLostNamesTest, ::testing::ValuesIn(kLostNames),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Start runs the job off the test's thread; the test polls the sink every millisecond until a
// FinishedEvent arrives, then checks the file.
TEST_F(RunJobTest, StartRunsOnItsOwnThreadAndEndsWithFinished) {
  ScriptedLeases pool(5);
  StampJob job(Bates());
  job.SetRunTotals(1, 1);
  RunJob run(std::move(job), Entries(pool, {{"/d/a.pdf", 1, 1}}), sink, pool);
  run.Start();
  while (sink.Count<FinishedEvent>() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(pool.disk["/d/a.pdf"].stamped);
}

}  // namespace
}  // namespace deskmill
