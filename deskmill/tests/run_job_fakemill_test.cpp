// Stamp and undo runs over a pool of scripted servers: what each server is told to do
// is written in the document's path (see fakemill).
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <signal.h>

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

// A save whose answer is held does not hold the servers that stamp and save the
// documents after it: the held answer is let go only once the last document's stamp has
// been answered, which with one server's work waiting behind another's would never come.
// The numbers and the log still follow the list.
TEST_F(RunJobWithFakemill, AHeldSaveHoldsNoServerFromTheDocumentsAfterIt) {
  std::vector<std::pair<std::string, int>> listed = {{"fake:pages:1:first", 1}, {"fake:hold-save:A", 1}};
  for (int i = 1; i <= 12; ++i) listed.push_back({"fake:pages:2:" + std::to_string(i), 2});
  bool released = false;
  leases_.on_answer = [&](const std::string& answered) {
    if (answered != "/nbl/stamp fake:pages:2:12") return;
    const std::optional<pid_t> holder = world_.ServerThatRecorded("/nbl/stamp fake:hold-save:A");
    ASSERT_TRUE(holder.has_value());
    released = ::kill(*holder, SIGUSR1) == 0;
  };
  Stamp(listed);
  EXPECT_TRUE(released);
  std::string expected = "0001,0001,fake:pages:1:first,,\n0002,0002,fake:hold-save:A,,\n";
  std::wstring shown = L"0001-0001  fake:pages:1:first\r\n0002-0002  fake:hold-save:A\r\n";
  for (int i = 1; i <= 12; ++i) {
    const std::string first = fmt::format("{:04}", 1 + 2 * i), last = fmt::format("{:04}", 2 + 2 * i);
    expected += first + "," + last + ",fake:pages:2:" + std::to_string(i) + ",,\n";
    shown += Utf8ToWide(first + "-" + last + "  fake:pages:2:" + std::to_string(i) + "\r\n");
  }
  EXPECT_EQ(sink_.csvText(), Csv(expected));
  EXPECT_EQ(sink_.shownText(), shown);
  EXPECT_EQ(leases_.restarts, 0);
}

// An image whose stamp is held goes out ahead of the documents before it, which are
// stamped and saved meanwhile on the other servers; it is let go once the second
// document has been answered, long before its turn, and is numbered after them all.
TEST_F(RunJobWithFakemill, AnImageGoesAheadOfItsTurnAndKeepsItsNumbers) {
  leases_.on_answer = [&](const std::string& answered) {
    if (answered != "/nbl/stamp fake:pages:2:b") return;
    ASSERT_TRUE(Eventually([&] { return world_.ServerThatRecorded("/nbl/stamp fake:hold:B.tif").has_value(); }))
        << "the image was not sent before the documents ahead of it were answered";
    ::kill(*world_.ServerThatRecorded("/nbl/stamp fake:hold:B.tif"), SIGUSR1);
  };
  Stamp({{"fake:pages:1:a", 1}, {"fake:pages:2:b", 2}, {"fake:pages:3:c", 3}, {"fake:pages:1:d", 1},
         {"fake:pages:1:e", 1}, {"fake:pages:1:f", 1}, {"fake:hold:B.tif", 1}, {"fake:pages:1:g", 1}});
  EXPECT_EQ(sink_.csvText(), Csv("0001,0001,fake:pages:1:a,,\n0002,0003,fake:pages:2:b,,\n"
                                 "0004,0006,fake:pages:3:c,,\n0007,0007,fake:pages:1:d,,\n"
                                 "0008,0008,fake:pages:1:e,,\n0009,0009,fake:pages:1:f,,\n"
                                 "0010,0010,fake:hold:B.tif,,\n0011,0011,fake:pages:1:g,,\n"));
  EXPECT_EQ(leases_.restarts, 0);
}

// The same list over five servers, with images going ahead of their turn, as over one,
// where every document waits for the one before it: wrong counts (renumbering), a
// refused document, a failed server, renamed documents; the log, the CSV and the renames
// match to the byte.
TEST_F(RunJobWithFakemill, FiveServersTellWhatOneServerTellsInListOrder) {
  const std::vector<std::pair<std::string, int>> listed = {
      {"fake:pages:2:a.pdf", 2},  {"fake:pages:5:b.pdf", 3},  {"fake:pages:3:c.tif", 3}, {"fake:pages:1:d.pdf", 1},
      {"fake:pages:4:e.jpg", 4},  {"fake:error:1", 2},        {"fake:pages:2:f.tif", 1}, {"fake:pages:2:g.pdf", 2},
      {"fake:pages:6:h.tiff", 6}, {"fake:pages:1:i.pdf", 0},  {"fake:die", 1},           {"fake:pages:2:j.jpeg", 2},
      {"fake:pages:3:k.pdf", 3},  {"fake:pages:1:l.tif", 1},  {"fake:pages:7:m.pdf", 7}, {"fake:pages:2:n.jpg", 3}};
  const auto run = [&](ServerLeases& leases) {
    RecordingSink sink;
    RenameRecorder renames;
    std::vector<DocumentEntry> entries = Entries(listed);
    for (DocumentEntry& entry : entries) entry.owner = &renames;
    StampJob::Settings settings;
    settings.bates_template = "[bates-number:0001]";
    settings.location_code = kBottomCenter;
    settings.font_index = 4;
    settings.font_size_in_points = 12;
    settings.document_rename_template = "Doc [doc-number:001] [first-bates:0001]";
    StampJob job(settings);
    job.SetRunTotals(static_cast<std::int32_t>(listed.size()), 100);
    RunJob(std::move(job), std::move(entries), sink, leases).ThreadMain();
    std::wstring told = sink.shownText() + L"\n" + Utf8ToWide(sink.csvText());
    for (const RenamedDocument& renamed : renames.renames)
      told += std::to_wstring(renamed.row) + L" " + renamed.old_path + L" -> " + renamed.new_path + L"\n";
    return told;
  };
  ServerPool one(1);
  WatchedLeases one_leases(one);
  const std::wstring in_order = run(one_leases);
  EXPECT_NE(in_order.find(L"0003-0007  Doc 002 0003"), std::wstring::npos) << WideToUtf8(in_order);
  EXPECT_EQ(run(leases_), in_order);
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

// A stamp that went on with something its readers should know: the server says it in
// the stamp's answer, and the log tells it after the document's line.
TEST_F(RunJobWithFakemill, WarningsOfAStampAreLoggedAfterItsDocumentsLine) {
  Stamp({{"fake:warning:it claims PDF-A", 1}, {"fake:pages:1", 1}});
  EXPECT_EQ(sink_.shownText(),
            L"0001-0001  fake:warning:it claims PDF-A\r\n"
            L"fake:warning:it claims PDF-A: it claims PDF-A.\r\n"
            L"0002-0002  fake:pages:1\r\n");
}

TEST_F(RunJobWithFakemill, EncryptedDocumentInTheMiddleGetsOneErrorLineAndLeavesAGap) {
  Stamp({{"fake:pages:2", 2}, {"fake:error:1", 3}, {"fake:pages:1", 1}});
  const std::string csv = sink_.csvText();
  const std::string told =
      "It is protected by a password or encryption, so it cannot be changed. Save a copy without the protection "
      "and add that copy.";
  EXPECT_EQ(csv, Csv("0001,0002,fake:pages:2,,\n,,fake:error:1,," + CsvField("Not stamped. " + told) +
                     "\n0006,0006,fake:pages:1,,\n"));
  const std::wstring log = sink_.shownText();
  EXPECT_NE(log.find(L"fake:error:1 was not stamped and is unchanged:\r\n" + Utf8ToWide(told) + L"\r\n"),
            std::wstring::npos);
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

// The stamps still in flight at a cancel are named as not stamped, in the log and in
// the CSV, so that a second run finds every document's fate.
TEST_F(RunJobWithFakemill, CancelFinishesTheSaveInFlightAndDropsTheStalledStamps) {
  leases_.on_send = [&](const std::string& uri, const std::string& document) {
    if (uri == "/nbl/save" && document == "fake:pages:2") sink_.cancels.RequestCancel();
  };
  Stamp({{"fake:pages:1", 1}, {"fake:pages:2", 2}, {"fake:stall:1", 1}, {"fake:stall:2", 1}});
  EXPECT_EQ(sink_.shownText(),
            L"0001-0001  fake:pages:1\r\n0002-0003  fake:pages:2\r\n"
            L"fake:stall:1 was not stamped: the run was canceled first; stamp it in a new run.\r\n"
            L"fake:stall:2 was not stamped: the run was canceled first; stamp it in a new run.\r\nCanceled\r\n");
  EXPECT_EQ(sink_.csvText(), Csv("0001,0001,fake:pages:1,,\n0002,0003,fake:pages:2,,\n"
                                 ",,fake:stall:1,,Not stamped: the run was canceled first; stamp it in a new run.\n"
                                 ",,fake:stall:2,,Not stamped: the run was canceled first; stamp it in a new run.\n"));
  // The bar stands after the two documents saved: 3 + 4 of 3 + 4 + 3 + 3.
  EXPECT_EQ(sink_.positions().back(), 7u);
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
  EXPECT_TRUE(log.starts_with(
      L"Bates numbers were not removed from fake:error:10:\r\nIt carries no stamp of this program to remove.\r\n"))
      << WideToUtf8(log);
  EXPECT_TRUE(log.ends_with(L"Removed Bates numbers from after.pdf.\r\n"));
  EXPECT_EQ(leases_.restarts, 0);
}

// An undo whose answer has not come when the run ends may or may not have been carried
// out: the log says so, and names the documents never sent.
TEST_F(RunJobWithFakemill, CancelWhileUndosAreInFlightReplacesTheirServers) {
  leases_.on_answer = [&](const std::string& answered) {
    if (answered == "/nbl/undo first.pdf") sink_.cancels.RequestCancel();
  };
  Undo({"first.pdf", "fake:stall:1", "fake:stall:2", "fake:stall:3", "fake:stall:4", "never-sent.pdf"});
  std::wstring expected = L"Removed Bates numbers from first.pdf.\r\n";
  for (const wchar_t* stalled : {L"fake:stall:1", L"fake:stall:2", L"fake:stall:3", L"fake:stall:4"})
    expected += std::wstring(stalled) +
                L": the undo was under way when the run ended, so its Bates numbers may or may not be removed. Look "
                L"at it before you undo it again.\r\n";
  expected += L"Bates numbers were not removed from never-sent.pdf: the run was canceled first.\r\nCanceled\r\n";
  EXPECT_EQ(sink_.shownText(), expected);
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
    // Every document is named, the stalled ones as the unknowns they are.
    const std::vector<std::string> lines = Lines(WideToUtf8(sink.shownText()));
    ASSERT_EQ(lines.size(), 7u) << WideToUtf8(sink.shownText());
    EXPECT_TRUE(lines[0].starts_with(stamp ? "fake:stall:1 was not stamped: the run was canceled first"
                                           : "fake:stall:1: the undo was under way when the run ended"))
        << lines[0];
    EXPECT_TRUE(lines[5].starts_with(stamp ? "never-sent.pdf was not stamped: the run was canceled first"
                                           : "Bates numbers were not removed from never-sent.pdf: the run was "
                                             "canceled first"))
        << lines[5];
    EXPECT_EQ(lines[6], "Canceled\r");
    EXPECT_EQ(Lines(sink.csvText()).size(), stamp ? 7u : 0u);
    EXPECT_FALSE(world_.ServerThatRecorded(uri + "never-sent.pdf").has_value());
    for (const char* script : {"fake:stall:1", "fake:stall:5"}) EXPECT_TRUE(ServerEnded(uri + script)) << script;
    // The replacements serve the next run.
    for (const LeaseId lease : LeaseAll(pool_, ServerPool::kServerCount)) pool_.release(lease);
  }
}

TEST_F(RunJobWithFakemill, AServerKilledDuringASaveLeavesADocumentThatMayBePartlySaved) {
  Stamp({{"fake:pages:1", 1}, {"fake:die-at-save", 1}, {"fake:pages:2", 2}});
  const std::string told =
      "The stamping server stopped while saving it. Undo Stamps takes back what was saved; then stamp it again. "
      "(Broken pipe (os error 32))";
  EXPECT_EQ(sink_.shownText(), L"0001-0001  fake:pages:1\r\nfake:die-at-save may be partly saved:\r\n" +
                                   Utf8ToWide(told) + L"\r\n0003-0004  fake:pages:2\r\n");
  EXPECT_EQ(sink_.csvText(), Csv("0001,0001,fake:pages:1,,\n,,fake:die-at-save,,May be partly saved. " + told +
                                 "\n0003,0004,fake:pages:2,,\n"));
  EXPECT_EQ(leases_.restarts, 1);
  // The undo run that restores it finds its servers as before.
  Undo({"fake:die-at-save"});
  EXPECT_TRUE(sink_.shownText().ends_with(L"Removed Bates numbers from fake:die-at-save.\r\n"));
}

// A save that does not answer within the short while a cancel grants is given up, and
// the log says what may have become of its document.
TEST_F(RunJobWithFakemill, CancelGivesUpASaveThatDoesNotAnswerAndSaysSo) {
  leases_.on_send = [&](const std::string& uri, const std::string& document) {
    if (uri == "/nbl/save" && document == "fake:stall-at-save") sink_.cancels.RequestCancel();
  };
  Stamp({{"fake:pages:1", 1}, {"fake:stall-at-save", 1}});
  EXPECT_EQ(sink_.shownText(),
            L"0001-0001  fake:pages:1\r\n"
            L"fake:stall-at-save may be partly saved:\r\nThe run ended while the stamping server was saving it. "
            L"Undo Stamps takes back what was saved; then stamp it again.\r\nCanceled\r\n");
  EXPECT_EQ(leases_.restarts, 1);
  EXPECT_TRUE(ServerEnded("/nbl/stamp fake:stall-at-save"));
}

// A count no file can hold (a page tree that claims 1,410,065,407 pages) is learnt from
// the server: the document goes out as one page, its answer gives the real count, and
// the numbers after it follow its real pages. Refused or not, it uses up no more numbers
// than it has pages, and every row stays in list order.
TEST_F(RunJobWithFakemill, AnImpossibleCountUsesUpOnlyTheRealPages) {
  Stamp({{"fake:pages:2", 2}, {"fake:pages:1", 1410065407}, {"fake:error:1", 1410065407}, {"fake:pages:3", 3}});
  const std::vector<std::string> lines = Lines(sink_.csvText());
  ASSERT_EQ(lines.size(), 5u) << sink_.csvText();
  EXPECT_EQ(lines[1], "0001,0002,fake:pages:2,,");
  EXPECT_EQ(lines[2], "0003,0003,fake:pages:1,,");
  EXPECT_TRUE(lines[3].starts_with(",,fake:error:1,,\"Not stamped. It is protected")) << lines[3];
  // The refused document took one number, the one page it was stamped as.
  EXPECT_EQ(lines[4], "0005,0007,fake:pages:3,,");
  EXPECT_EQ(world_.ServerThatRecorded("/nbl/stamp fake:pages:1").has_value(), true);
  EXPECT_EQ(sink_.positions().back(), 4u + 1410065409u + 1410065409u + 5u);
}

// A document whose real count one request cannot carry is refused when it is built
// again; it is told in its turn, after the document saved before it.
TEST_F(RunJobWithFakemill, ADocumentRefusedAtItsRequestIsToldInListOrder) {
  Stamp({{"fake:pages:2", 2}, {"fake:pages:40000000", 1}, {"fake:pages:1", 1}});
  const std::vector<std::string> lines = Lines(sink_.csvText());
  ASSERT_EQ(lines.size(), 4u) << sink_.csvText();
  EXPECT_EQ(lines[1], "0001,0002,fake:pages:2,,");
  EXPECT_TRUE(lines[2].starts_with(",,fake:pages:40000000,,\"Not stamped. The document counts 40000000 pages")) << lines[2];
  EXPECT_EQ(lines[3], "40000003,40000003,fake:pages:1,,");
  const std::wstring log = sink_.shownText();
  EXPECT_LT(log.find(L"0001-0002  fake:pages:2"), log.find(L"fake:pages:40000000 was not stamped"));
}

// Cancel while saves are in flight: the first does not answer within the grace and may
// be partly saved; the saves after it have answered, so they are told as saved, with
// their numbers in the CSV, rather than as unknown.
TEST_F(RunJobWithFakemill, CancelReadsTheSavesThatAnsweredBehindOneThatDidNot) {
  int saves_answered = 0;
  leases_.on_answer = [&](const std::string& answered) {
    if (answered == "/nbl/save " && ++saves_answered == 2) sink_.cancels.RequestCancel();
  };
  Stamp({{"fake:stall-at-save", 1}, {"fake:pages:1", 1}, {"fake:pages:2", 2}});
  EXPECT_EQ(sink_.shownText(),
            L"fake:stall-at-save may be partly saved:\r\nThe run ended while the stamping server was saving it. "
            L"Undo Stamps takes back what was saved; then stamp it again.\r\n"
            L"0002-0002  fake:pages:1\r\n0003-0004  fake:pages:2\r\nCanceled\r\n");
  const std::vector<std::string> lines = Lines(sink_.csvText());
  ASSERT_EQ(lines.size(), 4u) << sink_.csvText();
  EXPECT_EQ(lines[2], "0002,0002,fake:pages:1,,");
  EXPECT_EQ(lines[3], "0003,0004,fake:pages:2,,");
  EXPECT_EQ(leases_.restarts, 1);
  EXPECT_EQ(sink_.positions().back(), 3u + 3u + 4u);
}

// The undos that answered behind one that did not are told as done.
TEST_F(RunJobWithFakemill, CancelTellsTheUndosThatAnsweredBehindOneThatDidNot) {
  leases_.on_answer = [&](const std::string& answered) {
    if (answered == "/nbl/undo first.pdf") sink_.cancels.RequestCancel();
  };
  Undo({"first.pdf", "fake:stall:1", "second.pdf", "third.pdf", "fake:stall:2", "never-sent.pdf"});
  const std::wstring unknown =
      L": the undo was under way when the run ended, so its Bates numbers may or may not be removed. Look at it "
      L"before you undo it again.\r\n";
  EXPECT_EQ(sink_.shownText(), L"Removed Bates numbers from first.pdf.\r\nfake:stall:1" + unknown +
                                   L"Removed Bates numbers from second.pdf.\r\nRemoved Bates numbers from third.pdf.\r\n"
                                   L"fake:stall:2" + unknown +
                                   L"Bates numbers were not removed from never-sent.pdf: the run was canceled first.\r\n"
                                   L"Canceled\r\n");
  EXPECT_EQ(leases_.restarts, 2);
}

// Every server dies and none can start again: the run says so once, names every
// document it did not stamp, and the bar stays where the run stopped.
TEST_F(RunJobWithFakemill, WhenEveryServerDiesTheDocumentsLeftAreNamed) {
  const ScopedEnv no_more("FAKEMILL_START", "exit");
  std::vector<std::pair<std::string, int>> listed = {{"fake:pages:2", 2}};
  for (int i = 0; i < 5; ++i) listed.push_back({"fake:die", 1});
  for (int i = 0; i < 4; ++i) listed.push_back({"left-" + std::to_string(i) + ".pdf", 1});
  Stamp(listed);
  const std::vector<std::string> lines = Lines(sink_.csvText());
  ASSERT_EQ(lines.size(), 11u) << sink_.csvText();
  EXPECT_EQ(lines[1], "0001,0002,fake:pages:2,,");
  for (std::size_t row = 2; row < 7; ++row)
    EXPECT_TRUE(lines[row].starts_with(",,fake:die,,\"Not stamped. The stamping server stopped")) << lines[row];
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(lines[static_cast<std::size_t>(7 + i)],
              ",,left-" + std::to_string(i) + ".pdf,,Not stamped: the run stopped first; stamp it in a new run.");
  const std::wstring log = sink_.shownText();
  EXPECT_NE(log.find(L"The run stopped. No stamping server is running, and none could be started."), std::wstring::npos)
      << WideToUtf8(log);
  EXPECT_TRUE(log.ends_with(L"left-3.pdf was not stamped: the run stopped first; stamp it in a new run.\r\n"));
  // 4 for the saved document and 3 for each failed one, of 4 + 5 * 3 + 4 * 3.
  EXPECT_EQ(sink_.positions().back(), 19u);
  EXPECT_EQ(std::get<SetRangeEvent>(sink_.events().front()).high, 31);
}

}  // namespace

namespace {
// The line a run shows while it waits longer than a moment for a server.
const std::wstring kWaitingLine =
    L"Waiting for a stamping server to start; if none is ready within 40 seconds, the work stops.\r\n";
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
    const std::wstring stopped =
        L"The run stopped. No stamping server is running, and none could be started. Look at the servers' log, "
        L"pagemill.log in the program's data folder, then try again. (No pagemill server could be started: pagemill "
        L"ended with exit code 3 before it connected)\r\n";
    // A machine slow to start and lose the servers tells the wait first, as it should.
    std::wstring shown = sink.shownText();
    if (shown.starts_with(kWaitingLine)) shown.erase(0, kWaitingLine.size());
    EXPECT_EQ(shown, stopped + (stamp ? L"a.pdf was not stamped: the run stopped first; stamp it in a new run.\r\n"
                                                 : L"Bates numbers were not removed from a.pdf: the run stopped first.\r\n"));
  }
  EXPECT_TRUE(Eventually([] { return ChildrenOfThisProcess().empty(); }));
}

// Servers that never connect: the log says at once what the run waits for, and the wait
// ends at its limit with a plain line and every document named.
TEST(RunJobWithServersThatNeverConnect, TheWaitIsToldAndBounded) {
  const PoolWorld world(FAKEMILL_PROGRAM);
  const ScopedEnv start("FAKEMILL_START", "hang");
  ServerPool pool;
  PoolLeases leases(pool);
  RecordingSink sink;
  StampJob job(StampJob::Settings{.bates_template = "[bates-number:0001]", .font_index = 4, .font_size_in_points = 12});
  job.SetRunTotals(2, 2);
  RunJob run(std::move(job), {{nullptr, 0, L"a.pdf", 1}, {nullptr, 1, L"b.pdf", 1}}, sink, leases);
  run.Start();
  ASSERT_TRUE(Eventually([&] { return sink.TimerTick(), sink.shownText() == kWaitingLine; }));
  // The bound only proves that the wait ends.
  ASSERT_TRUE(Eventually([&] { return sink.Count<FinishedEvent>() == 1; }, std::chrono::seconds(90)));
  EXPECT_EQ(sink.shownText(),
            kWaitingLine +
                L"The run stopped. No stamping server is running, and none could be started. Look at the servers' log, "
                L"pagemill.log in the program's data folder, then try again. (No stamping server became ready within "
                L"40 seconds.)\r\n"
                L"a.pdf was not stamped: the run stopped first; stamp it in a new run.\r\n"
                L"b.pdf was not stamped: the run stopped first; stamp it in a new run.\r\n");
}

}  // namespace deskmill
