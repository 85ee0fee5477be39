#include "deskmill/src/core/pages/run_page_model.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <poll.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "deskmill/src/core/documents/file_names.h"
#include "deskmill/src/core/runs/stamp_request.h"
#include "deskmill/tests/run_page_fixture.h"
#include "test_support/scratch.h"

namespace deskmill {
namespace {

using namespace deskmill::testing;
using test_support::read_file;

int Id(RunAction action) { return static_cast<int>(action); }

// Only against a run that never gets as far as waiting: it reaches the wait at once.
constexpr int kLongestRunStartMs = 30'000;

class RunPageModelTest : public RunPageFixture {
 protected:
  void List(const std::vector<std::pair<std::string, int>>& documents) {
    for (const auto& [path, pages] : documents) {
      servers_.disk[path] = {pages, false};
      rows_.entries.push_back({nullptr, static_cast<std::int32_t>(rows_.entries.size()), Utf8ToWide(path), pages});
    }
  }
  bool RunToEnd(int id) {
    model_.DoRunAction(id);
    return model_.IsRunning() && queue_.PumpUntil([this] { return !model_.IsRunning(); });
  }
  std::wstring Log() const { return model_.log(); }
  // Run pressed for `action` and No answered: `question` (caption and text) is the one
  // question asked, and nothing started; without one, none is asked and the run goes
  // to its end. Then Yes runs it to its end.
  void AnswerNoThenYes(RunAction action, const std::optional<std::pair<std::wstring, std::wstring>>& question) {
    view_.go_on = false;
    model_.DoRunAction(Id(action));
    if (!question) {
      EXPECT_TRUE(view_.questions.empty());
      EXPECT_TRUE(model_.IsRunning() && queue_.PumpUntil([this] { return !model_.IsRunning(); }));
      return;
    }
    EXPECT_EQ(view_.questions, (std::vector<std::pair<std::wstring, std::wstring>>{*question}));
    EXPECT_FALSE(model_.IsRunning());
    EXPECT_TRUE(servers_.calls.empty());
    view_.go_on = true;
    ASSERT_TRUE(RunToEnd(Id(action)));
  }
  // A second model, given one document, whose run of `action` waits for a server until
  // it is stopped: no server ever comes free, but one is always on its way, so that the
  // run never ends for want of servers. Returns once the run waits for one, where the
  // test stops it: a stop that came before the run began would tell less.
  std::unique_ptr<RunPageModel> StartRunThatWaits(RunAction action) {
    starting_servers_.servers_starting = true;
    auto model = std::make_unique<RunPageModel>(view_, queue_,
                                                Services([this]() -> ServerLeases& { return starting_servers_; }));
    Attach(*model);
    List({{"/d/a.pdf", 1}});
    model->DoRunAction(Id(action));
    const auto waits = platform::wait_ready(starting_servers_.server_awaited.fd(), POLLIN, nullptr, kLongestRunStartMs);
    EXPECT_TRUE(waits.ok() && waits.value() == platform::WaitResult::Ready) << "the run never waited for a server";
    return model;
  }

  ScriptedLeases starting_servers_{0};
};

TEST_F(RunPageModelTest, StartsWithStampAllPagesTheFirstStockAndNothingToExport) {
  EXPECT_EQ(model_.action(), RunAction::kStampAllPages);
  EXPECT_EQ(model_.stock(), 0);
  EXPECT_FALSE(model_.IsStockListEnabled());
  EXPECT_FALSE(model_.IsExportEnabled());
  EXPECT_FALSE(model_.IsRunning());
}

TEST_F(RunPageModelTest, EmptyListShowsTheMessageAndTheDocumentsPageAndRunsNothing) {
  for (const RunAction action : {RunAction::kStampAllPages, RunAction::kUndoStamps, RunAction::kCreateLabelSheet}) {
    model_.DoRunAction(Id(action));
    EXPECT_FALSE(model_.IsRunning());
  }
  EXPECT_EQ(view_.no_documents, 3);
  EXPECT_EQ(view_.pages, std::vector<WizardPage>(3, WizardPage::kDocuments));
  EXPECT_EQ(view_.warnings, 0);
  EXPECT_EQ(bates_.validations + rename_.validations, 0);
  EXPECT_TRUE(servers_.calls.empty());
}

// Which page each action validates, and which page is shown when one fails.
TEST_F(RunPageModelTest, EachActionValidatesItsPagesInOrder) {
  struct Case {
    RunAction action;
    bool rename_valid;
    bool bates_valid;
    std::optional<WizardPage> shown;  // none: the action starts
    int rename_validations;
    int bates_validations;
  };
  const Case cases[] = {
      {RunAction::kStampAllPages, false, false, WizardPage::kRename, 1, 0},
      {RunAction::kStampFirstPages, true, false, WizardPage::kBates, 1, 1},
      {RunAction::kCreateLabelSheet, false, false, WizardPage::kBates, 0, 1},
      {RunAction::kCreateLabelSheet, false, true, std::nullopt, 0, 1},
      // An undo runs with an invalid template: the Bates page is not asked.
      {RunAction::kUndoStamps, false, false, std::nullopt, 0, 0},
  };
  List({{"/d/a.pdf", 2}});
  registry_.WriteDword(settings::kShowWarning.name, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(Id(c.action));
    view_.pages.clear();
    rename_ = {};
    bates_.validations = 0;
    rename_.valid = c.rename_valid;
    bates_.valid = c.bates_valid;
    model_.DoRunAction(Id(c.action));
    EXPECT_EQ(rename_.validations, c.rename_validations);
    EXPECT_EQ(bates_.validations, c.bates_validations);
    if (c.shown) {
      EXPECT_EQ(view_.pages, std::vector<WizardPage>{*c.shown});
      EXPECT_FALSE(model_.IsRunning());
    } else {
      EXPECT_TRUE(view_.pages.empty());
      EXPECT_TRUE(model_.IsRunning());
      EXPECT_TRUE(queue_.PumpUntil([this] { return !model_.IsRunning(); }));
    }
  }
}

TEST_F(RunPageModelTest, UndoWithAnInvalidTemplateTakesTheStampsOff) {
  List({{"/d/a.pdf", 2}, {"/d/b.pdf", 1}});
  ASSERT_TRUE(RunToEnd(Id(RunAction::kStampAllPages)));
  bates_.valid = false;
  bates_.settings.bates_template.clear();
  ASSERT_TRUE(RunToEnd(Id(RunAction::kUndoStamps)));
  EXPECT_FALSE(servers_.disk["/d/a.pdf"].stamped);
  EXPECT_FALSE(servers_.disk["/d/b.pdf"].stamped);
  EXPECT_NE(Log().find(L"Removed Bates numbers from /d/b.pdf.\r\n"), std::wstring::npos);
}

TEST_F(RunPageModelTest, ModifyWarningIsAskedUntilSwitchedOffAndADeclineStartsNothing) {
  List({{"/d/a.pdf", 1}});
  view_.continue_warning = false;
  model_.DoRunAction(Id(RunAction::kStampAllPages));
  EXPECT_FALSE(model_.IsRunning());
  EXPECT_EQ(view_.warnings, 1);
  EXPECT_EQ(registry_.ReadDword(settings::kShowWarning.name, 7), 1u);

  view_.continue_warning = true;
  view_.keep_warning = false;
  ASSERT_TRUE(RunToEnd(Id(RunAction::kStampAllPages)));
  EXPECT_EQ(view_.warnings, 2);
  EXPECT_EQ(registry_.ReadDword(settings::kShowWarning.name, 7), 0u);

  ASSERT_TRUE(RunToEnd(Id(RunAction::kUndoStamps)));
  EXPECT_EQ(view_.warnings, 2);
}

TEST_F(RunPageModelTest, RunPressedAgainWhileTheQuestionIsOpenNeitherAsksNorStartsAgain) {
  List({{"/d/a.pdf", 1}});
  bool running_while_asking = false;
  view_.while_asking = [this, &running_while_asking] {
    running_while_asking = model_.IsRunning();
    model_.OnRun();
  };
  ASSERT_TRUE(RunToEnd(Id(RunAction::kStampAllPages)));
  EXPECT_EQ(view_.warnings, 1);
  EXPECT_TRUE(running_while_asking) << "a hand-over could replace the list while the question is open";
  EXPECT_EQ(servers_.disk["/d/a.pdf"].saved_texts.size(), 1u);

  // Declined, the page is idle again and the next press asks.
  view_.continue_warning = false;
  model_.OnRun();
  EXPECT_FALSE(model_.IsRunning());
  EXPECT_EQ(view_.warnings, 2);
}

TEST_F(RunPageModelTest, LabelSheetAsksNoBackUpQuestion) {
  List({{"/d/a.pdf", 1}});
  view_.continue_warning = false;
  ASSERT_TRUE(RunToEnd(Id(RunAction::kCreateLabelSheet)));
  EXPECT_EQ(view_.warnings, 0);
  EXPECT_EQ(opened_.Targets().size(), 1u);
}

// Before a stamp run over documents that carry a stamp already, which the new one would
// be drawn over: the user is told how many and may stop before anything is asked or
// changed. An undo or a label sheet draws nothing on them.
struct Restamp {
  const char* name;
  RunAction action;
  bool asked;
};

const Restamp kRestamps[] = {
    {"StampAllPages", RunAction::kStampAllPages, true},
    {"StampFirstPages", RunAction::kStampFirstPages, true},
    {"UndoStamps", RunAction::kUndoStamps, false},
    {"CreateLabelSheet", RunAction::kCreateLabelSheet, false},
};

// Named by its case in the test's name.
void PrintTo(const Restamp& restamp, std::ostream* out) { *out << restamp.name; }

class RunPageRestampTest : public RunPageModelTest, public ::testing::WithParamInterface<Restamp> {};

TEST_P(RunPageRestampTest, DocumentsThatCarryAStampAreCountedBeforeTheRun) {
  List({{"/d/a.pdf", 1}, {"/d/b.pdf", 1}, {"/d/c.pdf", 1}});
  for (const std::size_t row : {1u, 2u}) {
    rows_.entries[row].stamped = true;
    servers_.disk[WideToUtf8(rows_.entries[row].path)].stamped = true;
  }
  AnswerNoThenYes(GetParam().action,
                  GetParam().asked ? std::optional(std::pair<std::wstring, std::wstring>{
                                         L"Already Stamped",
                                         L"Already stamped: 2 of the 3 documents (the first: /d/b.pdf). Stamped "
                                         L"again, they show the new numbers over the old ones; Undo Stamps takes "
                                         L"the old stamps off first.\r\n\r\nStamp them again anyway?"})
                                   : std::nullopt);
  EXPECT_EQ(servers_.disk["/d/a.pdf"].saved_texts.size(), GetParam().asked ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Actions, RunPageRestampTest, ::testing::ValuesIn(kRestamps),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The settings cannot be saved with the list a run takes, or no journal begun beside
// them (a read-only or full settings folder): before a run that renames, the user is
// told that its new names cannot be kept and may stop before anything changes. A run
// that renames nothing is not asked about.
struct NotKept {
  const char* name;
  RunAction action;
  const char* document_rename;
  bool asked;
};

const NotKept kNotKept[] = {
    {"RenamingStamp", RunAction::kStampAllPages, "[first-bates:0001]", true},
    {"StampKeepingNames", RunAction::kStampAllPages, "", false},
    {"Undo", RunAction::kUndoStamps, "[first-bates:0001]", false},
};

void PrintTo(const NotKept& not_kept, std::ostream* out) { *out << not_kept.name; }

class RunPageNotKeptTest : public RunPageModelTest, public ::testing::WithParamInterface<NotKept> {};

TEST_P(RunPageNotKeptTest, TheUserMayStopBeforeTheFirstRename) {
  List({{"/d/a.pdf", 1}});
  servers_.disk["/d/a.pdf"].stamped = true;
  rename_.document_rename = GetParam().document_rename;
  keeping_.not_kept = "/home/u/.config/Tarnwick/Numbrell/Numbrell4.settings.renames: Read-only file system";
  AnswerNoThenYes(
      GetParam().action,
      GetParam().asked
          ? std::optional(std::pair<std::wstring, std::wstring>{
                L"New Names Not Kept",
                L"The new names this run gives the documents cannot be kept beside the program's settings:\r\n"
                L"/home/u/.config/Tarnwick/Numbrell/Numbrell4.settings.renames: Read-only file system\r\n\r\n"
                L"Should the program stop before the run is over (a crash, a kill, a power cut), the list would not "
                L"find the documents it renamed. Go on with the run?"})
          : std::nullopt);
  EXPECT_GE(keeping_.begun, 1) << "the settings are saved with the list as the run starts";
  EXPECT_EQ(servers_.disk.contains("/d/0001.pdf"), GetParam().asked);
}

INSTANTIATE_TEST_SUITE_P(Runs, RunPageNotKeptTest, ::testing::ValuesIn(kNotKept),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The names stop being kept during the run (the disk filled up): the run asks before
// it renames another document, and No stops it with that document left as it was.
TEST_F(RunPageModelTest, NoToNamesLostDuringTheRunStopsItBeforeTheRename) {
  List({{"/d/a.pdf", 1}, {"/d/b.pdf", 1}});
  rename_.document_rename = "[first-bates:0001]";
  keeping_.keeper.failure = "No space left on device";
  view_.go_on = false;
  ASSERT_TRUE(RunToEnd(Id(RunAction::kStampAllPages)));
  ASSERT_EQ(view_.questions.size(), 1u);
  EXPECT_EQ(view_.questions[0].first, L"Numbrell Run");
  EXPECT_FALSE(servers_.disk["/d/a.pdf"].stamped);
  EXPECT_FALSE(servers_.disk.contains("/d/0001.pdf"));
  EXPECT_EQ(servers_.CountCalls("send /nbl/save"), 0);
  EXPECT_NE(Log().find(L"Go on with the run?\r\nStopping...\r\n"), std::wstring::npos) << WideToUtf8(Log());
  EXPECT_NE(Log().find(L"/d/a.pdf was not stamped: the run was canceled first;"), std::wstring::npos)
      << WideToUtf8(Log());
}

TEST_F(RunPageModelTest, StampJobTakesTheBatesAndRenamePagesAndTheListTotals) {
  List({{"/d/a.pdf", 3}, {"/d/b.pdf", 4}});
  rename_.document_rename = "[first-bates:0001] [file-name]";
  model_.SelectAction(RunAction::kStampFirstPages);
  const std::unique_ptr<StampJob> job = model_.BuildStampJob();
  EXPECT_EQ(rename_.rebuilt_from, L"ABC[bates-number:0001]");
  EXPECT_EQ(job->counters().Get(kBatesCount), 7);
  EXPECT_EQ(job->counters().Get(kDocCount), 2);
  EXPECT_DOUBLE_EQ(job->distance(), 14.4);
  numbrell::RequestWrapper request;
  BuildStampRequest(*job, L"/d/a.pdf", 3, request);
  EXPECT_EQ(request.stamp().stamp_specs_size(), 1);  // first pages only
  EXPECT_EQ(job->NewDocumentName(L".pdf"), L"0001 a.pdf");
}

TEST_F(RunPageModelTest, AlternateOnlyForLeftAndRightLocations) {
  List({{"/d/a.pdf", 3}});
  bates_.settings.alternate = true;
  struct Case {
    int configured;
    int second_page;
  };
  for (const Case c : {Case{kTopCenter, kTopCenter}, Case{kBottomCenter, kBottomCenter}, Case{kTopLeft, kTopRight},
                       Case{kBottomRight, kBottomLeft}}) {
    bates_.settings.location_code = c.configured;
    const std::unique_ptr<StampJob> job = model_.BuildStampJob();
    job->AdvanceLocation();
    EXPECT_EQ(job->currentLocation(), c.second_page) << c.configured;
  }
}

TEST_F(RunPageModelTest, StampRunFillsLogBarAndCsvAndBothExportsWriteThemWhole) {
  List({{"/d/a.pdf", 2}, {"/d/b, c.pdf", 3}, {"/d/d.pdf", 1}});
  ASSERT_TRUE(RunToEnd(Id(RunAction::kStampAllPages)));
  EXPECT_EQ(keeping_.begun, 1) << "the settings are saved with the list the run takes";
  EXPECT_EQ(Log(), L"0001-0002  /d/a.pdf\r\n0003-0005  /d/b, c.pdf\r\n0006-0006  /d/d.pdf\r\n");
  EXPECT_EQ(view_.shown_log, Log());
  EXPECT_EQ(model_.progressBar().high, 12);
  EXPECT_EQ(model_.progressBar().position, 12);
  const std::string csv =
      "Bates,Number,File,New Name (if renamed) ,Error (if any)\n"
      "0001,0002,/d/a.pdf,,\n0003,0005,\"/d/b, c.pdf\",,\n0006,0006,/d/d.pdf,,\n";
  EXPECT_EQ(model_.csvText(), csv);
  ASSERT_TRUE(model_.IsSpreadsheetExportEnabled());

  const std::optional<std::wstring> text_file = model_.ExportTextFile();
  ASSERT_TRUE(text_file);
  EXPECT_EQ(read_file(WideToUtf8(*text_file)), "0001-0002  /d/a.pdf\n0003-0005  /d/b, c.pdf\n0006-0006  /d/d.pdf\n");

  const std::optional<std::wstring> csv_file = model_.ExportSpreadsheet();
  ASSERT_TRUE(csv_file);
  EXPECT_EQ(read_file(WideToUtf8(*csv_file)), csv);
  EXPECT_EQ(opened_.Targets(), (std::vector<std::string>{WideToUtf8(*text_file), WideToUtf8(*csv_file)}));
  EXPECT_TRUE(Log().ends_with(L"Exported " + *text_file + L"\r\nExported " + *csv_file + L"\r\n"));
  for (const std::wstring& path : {*text_file, *csv_file}) {
    const std::string name = LastPathComponent(WideToUtf8(path));
    EXPECT_TRUE(name.starts_with("NumbrellRunLog_")) << name;
    EXPECT_EQ(WideToUtf8(DirectoryOf(path)), TemporaryFolder().string());
  }
  // Only the two exports lie in the folder: nothing half-written stays behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(TemporaryFolder()), {}), 2);
}

// A text file of UTF-16 code units is taken for binary data by the desktop's file-type
// detection, and xdg-open then finds no program for it.
TEST_F(RunPageModelTest, ExportedLogIsUtf8AndOpensWithTheDesktopsTextHandler) {
  model_.AppendLog(L"0001-0002  /d/\u00e9t\u00e9 \U0001F600.pdf\r\n");
  const std::optional<std::wstring> text_file = model_.ExportTextFile();
  ASSERT_TRUE(text_file);
  const std::string path = WideToUtf8(*text_file);
  EXPECT_EQ(read_file(path), "0001-0002  /d/\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80.pdf\n");

  // A text handler of the user's own, registered as the default for plain text.
  const std::filesystem::path data = scratch_ / "data";
  const std::filesystem::path opened = scratch_ / "opened";
  const std::filesystem::path handler = scratch_ / "record";
  test_support::write_file(handler, "#!/bin/sh\nprintf '%s' \"$1\" > '" + opened.string() + "'\n");
  std::filesystem::permissions(handler, std::filesystem::perms::owner_all);
  std::filesystem::create_directories(data / "applications");
  test_support::write_file(data / "applications" / "record-text.desktop",
                               "[Desktop Entry]\nType=Application\nName=Record\nMimeType=text/plain;\nExec=" +
                                   handler.string() + " %f\n");
  const ScopedEnv home("XDG_DATA_HOME", data.string());
  const ScopedEnv config("XDG_CONFIG_HOME", (scratch_ / "config").string());
  const ScopedEnv no_desktop("XDG_CURRENT_DESKTOP", "");
  const ScopedEnv no_session("DESKTOP_SESSION", "");
  // xdg-open asks the desktop's handlers only where it sees a display; the handler needs none.
  const ScopedEnv display("DISPLAY", ":9999");
  ASSERT_EQ(std::system("xdg-mime default record-text.desktop text/plain"), 0);
  ASSERT_EQ(std::system(("xdg-open '" + path + "'").c_str()), 0);
  EXPECT_EQ(read_file(opened), path);
}

TEST_F(RunPageModelTest, ExportIntoAFolderThatCannotBeWrittenDoesNothing) {
  model_.AppendLog(L"one line\r\n");
  test_support::write_file(scratch_ / "not-a-folder", "x");
  const ScopedEnv broken("TMPDIR", (scratch_ / "not-a-folder" / "tmp").string());
  EXPECT_FALSE(model_.ExportTextFile());
  EXPECT_EQ(Log(), L"one line\r\n");
  EXPECT_TRUE(opened_.Targets().empty());
}

TEST_F(RunPageModelTest, CancelTwiceStopsOnceAndTheRunEndsCanceled) {
  const std::unique_ptr<RunPageModel> model = StartRunThatWaits(RunAction::kUndoStamps);
  ASSERT_TRUE(model->IsRunning());
  model->OnCancelRun();
  model->OnCancelRun();
  EXPECT_TRUE(model->IsCanceling());
  ASSERT_TRUE(queue_.PumpUntil([&] { return !model->IsRunning(); }));
  const std::wstring canceled =
      L"Stopping...\r\nBates numbers were not removed from /d/a.pdf: the run was canceled first.\r\nCanceled\r\n";
  EXPECT_EQ(model->log(), canceled);
  EXPECT_FALSE(model->IsCanceling());
  model->OnCancelRun();  // idle: nothing to stop
  queue_.Pump();
  EXPECT_EQ(model->log(), canceled);
  queue_.Attach(model_);
}

TEST_F(RunPageModelTest, CloseDuringARunStopsItThenClosesTheProgram) {
  const std::unique_ptr<RunPageModel> model = StartRunThatWaits(RunAction::kStampAllPages);
  ASSERT_TRUE(model->IsRunning());
  model->Close();
  EXPECT_EQ(view_.closes, 0);
  model->Close();  // asked again while stopping: still one "Stopping..."
  ASSERT_TRUE(queue_.PumpUntil([&] { return view_.closes > 0; }));
  EXPECT_EQ(view_.closes, 1);
  EXPECT_FALSE(model->IsRunning());
  EXPECT_EQ(model->log(),
            L"Stopping...\r\n/d/a.pdf was not stamped: the run was canceled first; stamp it in a new run.\r\nCanceled\r\n");
  queue_.Attach(model_);
}

TEST_F(RunPageModelTest, CloseWhenIdleClosesAtOnce) {
  model_.Close();
  EXPECT_EQ(view_.closes, 1);
}

// The user kept the program open at the question before it closes: the end of a later
// run closes nothing.
TEST_F(RunPageModelTest, ACloseTheUserPutOffDoesNotComeBackWithTheNextRun) {
  const std::unique_ptr<RunPageModel> model = StartRunThatWaits(RunAction::kUndoStamps);
  model->Close();
  ASSERT_TRUE(queue_.PumpUntil([&] { return view_.closes == 1; }));
  model->DoRunAction(Id(RunAction::kUndoStamps));
  ASSERT_TRUE(model->IsRunning());
  model->OnCancelRun();
  ASSERT_TRUE(queue_.PumpUntil([&] { return !model->IsRunning(); }));
  EXPECT_EQ(view_.closes, 1);
  queue_.Attach(model_);
}

TEST_F(RunPageModelTest, ChoosingAnotherActionDisablesTheStockListAgain) {
  model_.SelectAction(RunAction::kCreateLabelSheet);
  EXPECT_TRUE(model_.IsStockListEnabled());
  model_.SelectAction(RunAction::kStampFirstPages);
  EXPECT_FALSE(model_.IsStockListEnabled());
}

TEST_F(RunPageModelTest, DocumentListSectionRestoresLogActionStockAndCsv) {
  nlohmann::json section = nlohmann::json::parse(
      R"({"AddBates":false,"CSV":"Bates,Number\n1,2\n","CreateLabels":true,"Log":"ABC1-ABC2  /d/\u00e9.pdf\r\n",)"
      R"("SheetCombo":3,"StampFirstPages":false,"UndoBates":false})");
  const nlohmann::json original = section;
  model_.LoadState(section);
  EXPECT_EQ(model_.action(), RunAction::kCreateLabelSheet);
  EXPECT_TRUE(model_.IsStockListEnabled());
  EXPECT_EQ(model_.stock(), 3);
  EXPECT_EQ(model_.log(), L"ABC1-ABC2  /d/\u00e9.pdf\r\n");
  EXPECT_TRUE(model_.IsExportEnabled());
  EXPECT_EQ(model_.csvText(), "Bates,Number\n1,2\n");
  EXPECT_GE(view_.log_replaced, 1);

  nlohmann::json saved;
  model_.SaveState(saved);
  EXPECT_EQ(saved, original);

  model_.AppendLog(L"more\r\n");
  EXPECT_EQ(model_.log(), L"ABC1-ABC2  /d/\u00e9.pdf\r\nmore\r\n");
  model_.ClearLog();
  EXPECT_FALSE(model_.IsExportEnabled());
  EXPECT_EQ(model_.csvText(), "Bates,Number\n1,2\n");
}

// The log is kept across runs and sessions; what is saved of it stays bounded, so the
// settings file is read back at the next start however many runs it has seen.
TEST_F(RunPageModelTest, ALongLogIsSavedAsItsLastWholeLines) {
  const std::wstring line = L"000001-000005 /cases/" + std::wstring(200, L'n') + L".pdf\r\n";
  for (int run = 0; run < 6000; ++run) model_.AppendLog(line);
  model_.AppendLog(L"last\r\n");
  nlohmann::json saved;
  model_.SaveState(saved);
  const std::wstring kept = Utf8ToWide(saved.at("Log").get<std::string>());
  EXPECT_LE(kept.size(), 1'000'000u);
  EXPECT_GT(kept.size(), 1'000'000u - line.size());
  EXPECT_TRUE(kept.starts_with(line));
  EXPECT_TRUE(kept.ends_with(line + L"last\r\n"));
  EXPECT_EQ(model_.log().size(), 6000 * line.size() + 6) << "the page keeps the whole log";

  model_.ClearLog();
  model_.AppendLog(L"short\r\n");
  model_.SaveState(saved);
  EXPECT_EQ(saved.at("Log"), "short\r\n");
}

// A run over a long list leaves a CSV text as large as the list; a list or the settings
// keep its header and last whole lines, wherever the cut falls, a quoted line feed of an
// error's text included.
TEST_F(RunPageModelTest, ALongCsvIsSavedAsItsHeaderAndLastWholeLines) {
  const std::string line = "000001,000005,/cases/" + std::string(200, 'n') + ".pdf,,\"Error:\nbroken\"\n";
  std::string lines;
  while (lines.size() < 1'100'000) lines += line;
  for (std::size_t shift = 0; shift < line.size(); shift += 23) {
    SCOPED_TRACE(shift);
    const std::string csv = std::string(kCsvHeader) + "1,1," + std::string(shift, 'p') + ",,\n" + lines;
    nlohmann::json section = {{"AddBates", true},  {"CSV", csv},         {"CreateLabels", false}, {"Log", ""},
                              {"SheetCombo", 0}, {"UndoBates", false}, {"StampFirstPages", false}};
    model_.LoadState(section);
    nlohmann::json saved;
    model_.SaveState(saved);
    const std::string kept = saved.at("CSV").get<std::string>();
    ASSERT_TRUE(kept.starts_with(kCsvHeader));
    const std::string kept_lines = kept.substr(kCsvHeader.size());
    EXPECT_LE(kept.size(), 1'000'000u);
    EXPECT_GT(kept.size(), 1'000'000u - line.size());
    EXPECT_EQ(kept_lines.size() % line.size(), 0u);
    EXPECT_TRUE(kept_lines.starts_with(line));
    EXPECT_TRUE(lines.ends_with(kept_lines));
    EXPECT_EQ(model_.csvText(), csv) << "the page keeps the whole CSV text";
  }
}

TEST_F(RunPageModelTest, SectionWithoutACheckedActionOrAKnownStockRunsNothing) {
  nlohmann::json section = {{"AddBates", false}, {"CSV", ""},       {"CreateLabels", false},    {"Log", ""},
                            {"SheetCombo", 15},  {"UndoBates", false}, {"StampFirstPages", false}};
  model_.LoadState(section);
  EXPECT_EQ(model_.action(), RunAction::kNone);
  EXPECT_EQ(model_.stock(), -1);
  List({{"/d/a.pdf", 1}});
  model_.OnRun();
  EXPECT_FALSE(model_.IsRunning());
  EXPECT_EQ(view_.warnings, 0);
  nlohmann::json saved;
  model_.SaveState(saved);
  EXPECT_EQ(saved["SheetCombo"], -1);
}

TEST_F(RunPageModelTest, MissingMemberFailsTheLoadAndKeepsWhatLoadedBefore) {
  nlohmann::json section = {{"Log", "kept\r\n"}, {"AddBates", true}};
  EXPECT_THROW(model_.LoadState(section), SectionError);
  EXPECT_EQ(model_.log(), L"kept\r\n");
  EXPECT_TRUE(model_.IsExportEnabled());
}

TEST_F(RunPageModelTest, PoolThatCannotStartIsLoggedAndLeavesThePageIdle) {
  RunPageModel model(view_, queue_,
                     Services([]() -> ServerLeases& { throw WhatException("Could not find pagemill."); }));
  Attach(model);
  List({{"/d/a.pdf", 1}});
  model.DoRunAction(Id(RunAction::kStampAllPages));
  EXPECT_FALSE(model.IsRunning());
  EXPECT_EQ(model.log(), L"Error: Could not find pagemill.\r\n");
  queue_.Attach(model_);
}

// A failure that is none of the program's own goes on to the window's boundary, which
// tells it; the page is idle again all the same, so the next Run is not refused.
TEST_F(RunPageModelTest, AnUnexpectedFailureAtTheStartGoesOnAndLeavesThePageIdle) {
  RunPageModel model(view_, queue_, Services([]() -> ServerLeases& { throw std::bad_alloc(); }));
  Attach(model);
  List({{"/d/a.pdf", 1}});
  EXPECT_THROW(model.DoRunAction(Id(RunAction::kStampAllPages)), std::bad_alloc);
  EXPECT_FALSE(model.IsRunning());
  EXPECT_EQ(model.log(), L"");
  queue_.Attach(model_);
}

}  // namespace
}  // namespace deskmill
