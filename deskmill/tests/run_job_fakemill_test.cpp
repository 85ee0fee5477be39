// Stamp and undo runs over a pool of scripted servers: what each server is told to do
// is written in the document's path (see fakemill).
#include <gtest/gtest.h>

#include <functional>

#include "deskmill/src/core/run_job.h"
#include "deskmill/src/core/stamp_location.h"
#include "deskmill/src/core/text.h"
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

}  // namespace
}  // namespace deskmill
