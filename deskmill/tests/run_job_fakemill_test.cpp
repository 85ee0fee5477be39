// Stamp and undo runs over a pool of scripted servers: what each server is told to do
// is written in the document's path (see fakemill).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include "deskmill/src/core/pool/pool_leases.h"
#include "deskmill/src/core/runs/run_job.h"
#include "deskmill/src/core/templates/stamp_location.h"
#include "deskmill/src/core/app/text.h"
#include "deskmill/tests/recording_sink.h"
#include "deskmill/tests/server_pool_fixture.h"
#include "deskmill/tests/watched_leases.h"

namespace deskmill {
namespace {

using namespace deskmill::testing;

class RunJobWithFakemill : public ::testing::Test {
 protected:
  RunJobWithFakemill() : world_(FAKEMILL_PROGRAM), pool_(), leases_(pool_) {
    for (const LeaseId lease : LeaseAll(pool_, ServerPool::kServerCount)) pool_.release(lease);
  }

  std::vector<DocumentEntry> Entries(const std::vector<std::pair<std::string, int>>& listed) {
    std::vector<DocumentEntry> entries;
    for (const auto& [path, pages] : listed)
      entries.push_back({&renames_, static_cast<std::int32_t>(entries.size()), Utf8ToWide(path), pages});
    return entries;
  }
  void Stamp(const std::vector<std::pair<std::string, int>>& listed, std::string document_rename = {},
             std::string bates_template = "[bates-number:0001]") {
    StampJob::Settings settings;
    settings.bates_template = std::move(bates_template);
    settings.location_code = kBottomCenter;
    settings.font_index = 4;
    settings.font_size_in_points = 12;
    settings.document_rename_template = std::move(document_rename);
    StampJob job(settings);
    job.SetRunTotals(static_cast<std::int32_t>(listed.size()), 100);
    RunJob(std::move(job), Entries(listed), sink_, leases_).ThreadMain();
  }
  void Undo(const std::vector<std::string>& paths) {
    std::vector<std::pair<std::string, int>> listed;
    for (const std::string& path : paths) listed.push_back({path, 1});
    RunJob(Entries(listed), sink_, leases_).ThreadMain();
  }
  std::string Csv(const std::string& lines) const { return std::string(kCsvHeader) + lines; }
  // Every server has ended whose process recorded `line`.
  bool ServerEnded(const std::string& line) const {
    const std::optional<pid_t> pid = world_.ServerThatRecorded(line);
    return pid && Eventually([&] { return !ProcessExists(*pid); });
  }

  PoolWorld world_;
  ServerPool pool_;
  WatchedLeases leases_;
  RecordingSink sink_;
  RenameRecorder renames_;
};

TEST_F(RunJobWithFakemill, ThreeDocumentsOnThreeServersSavedInListOrder) {
  Stamp({{"fake:pages:2", 2}, {"fake:pages:3", 3}, {"fake:pages:1", 1}});
  EXPECT_EQ(sink_.csvText(), Csv("0001,0002,fake:pages:2,,\n0003,0005,fake:pages:3,,\n0006,0006,fake:pages:1,,\n"));
  std::set<pid_t> servers;
  for (const char* line : {"/nbl/stamp fake:pages:2", "/nbl/stamp fake:pages:3", "/nbl/stamp fake:pages:1"})
    servers.insert(world_.ServerThatRecorded(line).value_or(0));
  EXPECT_EQ(servers.size(), 3u);
  EXPECT_EQ(leases_.restarts, 0);
}

TEST_F(RunJobWithFakemill, SecondCountWrongRenumbersItAndTheThirdOnReplacedServers) {
  Stamp({{"fake:pages:3", 3}, {"fake:pages:12", 10}, {"fake:pages:2", 2}});
  EXPECT_EQ(sink_.csvText(), Csv("0001,0003,fake:pages:3,,\n0004,0015,fake:pages:12,,\n0016,0017,fake:pages:2,,\n"));
  EXPECT_EQ(leases_.restarts, 2);
  std::map<std::string, int> stamps;
  for (const auto& [pid, lines] : world_.Recorded())
    for (const std::string& line : lines) ++stamps[line];
  EXPECT_EQ(stamps["/nbl/stamp fake:pages:12"], 2);
  EXPECT_EQ(stamps["/nbl/stamp fake:pages:2"], 2);
  EXPECT_EQ(stamps["/nbl/save "], 3);
}

TEST_F(RunJobWithFakemill, DocumentListedWithNoPagesIsStampedAgainWithTheRealCount) {
  Stamp({{"fake:pages:4", 0}});
  EXPECT_EQ(sink_.csvText(), Csv("0001,0004,fake:pages:4,,\n"));
}

TEST_F(RunJobWithFakemill, RenamedDocumentIsLoggedAndReportedUnderItsNewPath) {
  Stamp({{"fake:pages:2", 2}}, "Bates [first-bates:0001]");
  EXPECT_EQ(sink_.shownText(), L"0001-0002  Bates 0001\r\n");
  EXPECT_EQ(sink_.csvText(), Csv("0001,0002,fake:pages:2,Bates 0001,\n"));
  ASSERT_EQ(renames_.renames.size(), 1u);
  EXPECT_EQ(renames_.renames[0].old_path, L"fake:pages:2");
  EXPECT_EQ(renames_.renames[0].new_path, L"Bates 0001");
}

TEST_F(RunJobWithFakemill, CharactersTheStandardFontsLackAreNamedForEachPdf) {
  // Images are drawn in TrueType fonts that have more characters; their log says nothing.
  Stamp({{"fake:pages:2.pdf", 2}, {"fake:pages:1.tif", 1}, {"fake:pages:1.PDF", 1}}, {}, "Ω Ж Ω [bates-number:0001]");
  EXPECT_EQ(sink_.shownText(),
            L"0001-0002  fake:pages:2.pdf\r\n"
            L"fake:pages:2.pdf: the standard fonts cannot show Ω (U+03A9), Ж (U+0416); printed as \"?\".\r\n"
            L"0003-0003  fake:pages:1.tif\r\n"
            L"0004-0004  fake:pages:1.PDF\r\n"
            L"fake:pages:1.PDF: the standard fonts cannot show Ω (U+03A9), Ж (U+0416); printed as \"?\".\r\n");
}

TEST_F(RunJobWithFakemill, EncryptedDocumentInTheMiddleGetsOneErrorLineAndLeavesAGap) {
  Stamp({{"fake:pages:2", 2}, {"fake:error:1", 3}, {"fake:pages:1", 1}});
  const std::string csv = sink_.csvText();
  EXPECT_TRUE(csv.starts_with(Csv("0001,0002,fake:pages:2,,\n,,fake:error:1,,"))) << csv;
  EXPECT_TRUE(csv.ends_with("\n0006,0006,fake:pages:1,,\n")) << csv;
  const std::wstring log = sink_.shownText();
  EXPECT_NE(log.find(L"Error while stamping fake:error:1:\r\nThe file is encrypted"), std::wstring::npos);
  EXPECT_EQ(leases_.restarts, 1);
}

TEST_F(RunJobWithFakemill, ServerDyingMidRunCostsOnlyItsOwnDocument) {
  Stamp({{"fake:pages:2", 2}, {"fake:die", 1}, {"fake:pages:1", 1}, {"fake:garbage", 1}, {"fake:pages:3", 3}});
  const std::vector<std::string> lines = Lines(sink_.csvText());
  ASSERT_EQ(lines.size(), 6u) << sink_.csvText();
  EXPECT_EQ(lines[1], "0001,0002,fake:pages:2,,");
  EXPECT_TRUE(lines[2].starts_with(",,fake:die,,")) << lines[2];
  EXPECT_EQ(lines[3], "0004,0004,fake:pages:1,,");
  EXPECT_TRUE(lines[4].starts_with(",,fake:garbage,,")) << lines[4];
  EXPECT_EQ(lines[5], "0006,0008,fake:pages:3,,");
  EXPECT_EQ(leases_.restarts, 2);
}

TEST_F(RunJobWithFakemill, CancelFinishesTheSaveInFlightAndDropsTheStalledStamps) {
  leases_.on_answer = [&](const std::string& answered) {
    if (answered == "/nbl/stamp fake:pages:2") sink_.cancels.RequestCancel();
  };
  Stamp({{"fake:pages:1", 1}, {"fake:pages:2", 2}, {"fake:stall:1", 1}, {"fake:stall:2", 1}});
  EXPECT_EQ(sink_.shownText(), L"0001-0001  fake:pages:1\r\n0002-0003  fake:pages:2\r\nCanceled\r\n");
  EXPECT_EQ(sink_.csvText(), Csv("0001,0001,fake:pages:1,,\n0002,0003,fake:pages:2,,\n"));
  EXPECT_EQ(leases_.restarts, 2);
  EXPECT_TRUE(ServerEnded("/nbl/stamp fake:stall:1"));
}

TEST_F(RunJobWithFakemill, UndoOfTwelveLogsThemInListOrder) {
  std::vector<std::string> paths;
  std::wstring expected;
  for (int i = 0; i < 12; ++i) {
    paths.push_back("doc-" + std::to_string(i) + ".pdf");
    expected += L"Removed Bates numbers from doc-" + std::to_wstring(i) + L".pdf.\r\n";
  }
  Undo(paths);
  EXPECT_EQ(sink_.shownText(), expected);
  EXPECT_EQ(sink_.positions().back(), 12u);
  std::set<pid_t> servers;
  for (const std::string& path : paths) servers.insert(world_.ServerThatRecorded("/nbl/undo " + path).value_or(0));
  EXPECT_EQ(servers.size(), 5u);
}

TEST_F(RunJobWithFakemill, UndoOfADocumentNeverStampedKeepsItsServer) {
  Undo({"fake:error:10", "after.pdf"});
  const std::wstring log = sink_.shownText();
  EXPECT_TRUE(log.starts_with(L"Error while removing Bates numbers from fake:error:10:\r\nThe file has no stamp to undo."))
      << WideToUtf8(log);
  EXPECT_TRUE(log.ends_with(L"Removed Bates numbers from after.pdf.\r\n"));
  EXPECT_EQ(leases_.restarts, 0);
}

TEST_F(RunJobWithFakemill, CancelWhileUndosAreInFlightReplacesTheirServers) {
  leases_.on_answer = [&](const std::string& answered) {
    if (answered == "/nbl/undo first.pdf") sink_.cancels.RequestCancel();
  };
  Undo({"first.pdf", "fake:stall:1", "fake:stall:2", "fake:stall:3", "fake:stall:4", "never-sent.pdf"});
  EXPECT_EQ(sink_.shownText(), L"Removed Bates numbers from first.pdf.\r\nCanceled\r\n");
  EXPECT_EQ(leases_.restarts, 4);
  EXPECT_FALSE(world_.ServerThatRecorded("/nbl/undo never-sent.pdf").has_value());
  EXPECT_TRUE(ServerEnded("/nbl/undo fake:stall:1"));
}

// Every server stalls, so every wait of the run is a wait on a server that never
// answers: Cancel ends it at once, in the stamp run and the undo run alike.
TEST_F(RunJobWithFakemill, CancelEndsARunWhoseServersAllStall) {
  const std::vector<std::pair<std::string, int>> stalled = {
      {"fake:stall:1", 1}, {"fake:stall:2", 1}, {"fake:stall:3", 1}, {"fake:stall:4", 1}, {"fake:stall:5", 1},
      {"never-sent.pdf", 1}};
  for (const bool stamp : {true, false}) {
    SCOPED_TRACE(stamp ? "stamp run" : "undo run");
    RecordingSink sink;
    std::unique_ptr<RunJob> run;
    if (stamp) {
      StampJob job(StampJob::Settings{.bates_template = "[bates-number:0001]", .font_index = 4, .font_size_in_points = 12});
      job.SetRunTotals(6, 6);
      run = std::make_unique<RunJob>(std::move(job), Entries(stalled), sink, leases_);
    } else {
      run = std::make_unique<RunJob>(Entries(stalled), sink, leases_);
    }
    const std::string uri = stamp ? "/nbl/stamp " : "/nbl/undo ";
    run->Start();
    ASSERT_TRUE(Eventually([&] { return world_.ServerThatRecorded(uri + "fake:stall:5").has_value(); }));
    const auto canceled_at = std::chrono::steady_clock::now();
    sink.cancels.RequestCancel();
    // The bound only proves that nothing hangs; the time taken is recorded.
    ASSERT_TRUE(Eventually([&] { return sink.Count<FinishedEvent>() == 1; }, std::chrono::seconds(10)));
    RecordProperty(stamp ? "stamp_cancel_ms" : "undo_cancel_ms",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - canceled_at)
                                        .count()));
    EXPECT_EQ(sink.shownText(), L"Canceled\r\n");
    EXPECT_EQ(sink.csvText(), "");
    EXPECT_FALSE(world_.ServerThatRecorded(uri + "never-sent.pdf").has_value());
    for (const char* script : {"fake:stall:1", "fake:stall:5"}) EXPECT_TRUE(ServerEnded(uri + script)) << script;
    // The replacements serve the next run.
    for (const LeaseId lease : LeaseAll(pool_, ServerPool::kServerCount)) pool_.release(lease);
  }
}

TEST_F(RunJobWithFakemill, AServerKilledDuringASaveLeavesADocumentThatMayBePartlySaved) {
  Stamp({{"fake:pages:1", 1}, {"fake:die-at-save", 1}, {"fake:pages:2", 2}});
  EXPECT_EQ(sink_.shownText(),
            L"0001-0001  fake:pages:1\r\n"
            L"Error while saving fake:die-at-save:\r\nBroken pipe (os error 32)\r\n"
            L"The document may be partly saved; Undo Stamps restores it.\r\n"
            L"0003-0004  fake:pages:2\r\n");
  EXPECT_EQ(sink_.csvText(),
            Csv("0001,0001,fake:pages:1,,\n,,fake:die-at-save,,\"Broken pipe (os error 32)\r\n"
                "The document may be partly saved; Undo Stamps restores it.\"\n0003,0004,fake:pages:2,,\n"));
  EXPECT_EQ(leases_.restarts, 1);
  // The undo run that restores it finds its servers as before.
  Undo({"fake:die-at-save"});
  EXPECT_TRUE(sink_.shownText().ends_with(L"Removed Bates numbers from fake:die-at-save.\r\n"));
}

// A save that does not answer within the short while a cancel grants is given up, and
// the log says what may have become of its document.
TEST_F(RunJobWithFakemill, CancelGivesUpASaveThatDoesNotAnswerAndSaysSo) {
  leases_.on_answer = [&](const std::string& answered) {
    if (answered == "/nbl/stamp fake:stall-at-save") sink_.cancels.RequestCancel();
  };
  Stamp({{"fake:pages:1", 1}, {"fake:stall-at-save", 1}});
  EXPECT_EQ(sink_.shownText(),
            L"0001-0001  fake:pages:1\r\n"
            L"Error while saving fake:stall-at-save:\r\nThe run was canceled during the save.\r\n"
            L"The document may be partly saved; Undo Stamps restores it.\r\nCanceled\r\n");
  EXPECT_EQ(leases_.restarts, 1);
  EXPECT_TRUE(ServerEnded("/nbl/stamp fake:stall-at-save"));
}

}  // namespace

// A pool whose servers end before they connect, started by the run's first wait as
// the desktop program starts it.
TEST(RunJobWithDyingServers, ARunEndsWithinSecondsAndSaysWhy) {
  const PoolWorld world(FAKEMILL_PROGRAM);
  const ScopedEnv start("FAKEMILL_START", "exit");
  ServerPool pool;
  PoolLeases leases(pool);
  for (const bool stamp : {true, false}) {
    SCOPED_TRACE(stamp ? "stamp run" : "undo run");
    RecordingSink sink;
    const std::vector<DocumentEntry> documents = {{nullptr, 0, L"a.pdf", 1}};
    std::unique_ptr<RunJob> run;
    if (stamp) {
      StampJob job(StampJob::Settings{.bates_template = "[bates-number:0001]", .font_index = 4, .font_size_in_points = 12});
      job.SetRunTotals(1, 1);
      run = std::make_unique<RunJob>(std::move(job), documents, sink, leases);
    } else {
      run = std::make_unique<RunJob>(documents, sink, leases);
    }
    run->Start();
    // The bound only proves that the run does not wait for ever.
    ASSERT_TRUE(Eventually([&] { return sink.Count<FinishedEvent>() == 1; }, std::chrono::seconds(30)));
    EXPECT_EQ(sink.shownText(),
              L"No pagemill server could be started: pagemill ended with exit code 3 before it connected\r\n");
  }
  EXPECT_TRUE(Eventually([] { return ChildrenOfThisProcess().empty(); }));
}

}  // namespace deskmill
