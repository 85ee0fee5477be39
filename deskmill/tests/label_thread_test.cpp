/*
 * Tests the label-sheet thread. Each test runs a LabelThread on the calling thread against a
 * RecordingSink, then checks the result in several ways: ProgressOf folds the recorded events into
 * step counts and texts, qpdf or pdftotext inspect the written PDF, and opened_ shows what was
 * opened. Some tests build the thread through the page model's CreateLabelThread. Others build it
 * directly over a LabelSheetWriter and StampJob, so they can choose the output path. The
 * page-level tests go through SelectAction, SelectStock and OnRun, then pump the queue until the
 * model stops running.
 */
#include "deskmill/src/core/labels/label_thread.h"
#include "deskmill/src/core/labels/label_text_check.h"
#include "deskmill/src/core/labels/quick_labels_model.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <csignal>

#include "deskmill/tests/label_sheet_fixture.h"
#include "deskmill/tests/recording_sink.h"
#include "deskmill/tests/run_page_fixture.h"

namespace deskmill {
namespace {

using namespace deskmill::testing;
using pagemill::server::testing::CommandResult;

// The progress of a label thread as the window saw it: steps while drawing (before
// "Saving labels..."), steps after it, and the texts in order.
struct LabelProgress {
  // Counts StepItEvents recorded before the "Saving labels..." text has appeared among the texts;
  // steps_after_saving counts those recorded after it.
  int steps_while_drawing = 0;
  int steps_after_saving = 0;
  bool filled_at_end = false;
  std::vector<std::wstring> texts;
};

// Each StepItEvent is classed by searching every text recorded so far. For example,
// ShowText("Creating Labels..."), StepIt, ShowText("Saving labels..."), StepIt gives one step
// while drawing and one after saving. filled_at_end becomes true on any SetToTopEvent, wherever it
// falls.
LabelProgress ProgressOf(const std::vector<ProgressEvent>& events) {
  LabelProgress progress;
  for (const ProgressEvent& event : events) {
    if (const auto* text = std::get_if<ShowTextEvent>(&event)) progress.texts.push_back(text->text);
    if (std::holds_alternative<StepItEvent>(event)) {
      const bool saving = std::ranges::find(progress.texts, L"Saving labels...\r\n") != progress.texts.end();
      ++(saving ? progress.steps_after_saving : progress.steps_while_drawing);
    }
    if (std::holds_alternative<SetToTopEvent>(event)) progress.filled_at_end = true;
  }
  return progress;
}

class LabelThreadTest : public RunPageFixture {
 protected:
  // Runs a thread of the page's making on this thread; answers the sheet's path.
  std::string RunThread(std::vector<LabelEntry> documents, int stock = 0) {
    // The output path is read before Run, so a test can check afterwards that a cancelled or
    // failed run left no file there.
    std::unique_ptr<LabelThread> thread = model_.CreateLabelThread(stock, std::move(documents));
    const std::string path = WideToUtf8(thread->outputPath());
    thread->Run(sink_);
    return path;
  }

  // Records every progress event the thread sends, the shown text, and how many times the thread
  // asked whether to cancel.
  RecordingSink sink_;
};

// 20 + 30 = 50 labels give 50 steps while drawing and 59 after saving, 109 steps in all. The
// SetToTopEvent then fills the bar to the range's high of 110. askCount of 50 means the cancel is
// asked once per label.
TEST_F(LabelThreadTest, FiftyLabelsStepOncePerLabelThenFiftyNineTimesAfterSaving) {
  const std::string path = RunThread({{L"/d/a.pdf", 20}, {L"/d/b.pdf", 30}});
  const LabelProgress progress = ProgressOf(sink_.events());
  EXPECT_EQ(progress.steps_while_drawing, 50);
  EXPECT_EQ(progress.steps_after_saving, 59);
  EXPECT_TRUE(progress.filled_at_end);
  EXPECT_EQ(sink_.askCount(), 50);
  const SetRangeEvent range = std::get<SetRangeEvent>(sink_.events().front());
  EXPECT_EQ(range.low, 0u);
  EXPECT_EQ(range.high, 110);
  EXPECT_EQ(progress.texts, (std::vector<std::wstring>{L"Creating Labels...\r\n", L"Saving labels...\r\n",
                                                       L"Opening " + Utf8ToWide(path) + L".\r\n", L"Done.\r\n"}));
  EXPECT_TRUE(LastPathComponent(path).starts_with("NumbrellLabels_"));
  EXPECT_TRUE(path.ends_with(".pdf"));
  EXPECT_EQ(run_command("qpdf --check " + quoted(std::filesystem::path(path))).exit_code, 0);
  EXPECT_EQ(opened_.Targets(), std::vector<std::string>{path});
}

// 1000 labels give 99 drawing steps and 10 saving steps. As in the fifty-label and no-label cases,
// the two counts add up to 109.
TEST_F(LabelThreadTest, ManyLabelsStepOncePerHundredthPassed) {
  // Ten labels a step: the thousandth label only reaches the last threshold.
  RunThread({{L"/d/a.pdf", 1000}});
  const LabelProgress progress = ProgressOf(sink_.events());
  EXPECT_EQ(progress.steps_while_drawing, 99);
  EXPECT_EQ(progress.steps_after_saving, 10);
}

// With no labels, no step happens while drawing, so all 109 steps come after saving.
TEST_F(LabelThreadTest, NoLabelsStepAllOneHundredAndNineTimesAfterSaving) {
  RunThread({});
  const LabelProgress progress = ProgressOf(sink_.events());
  EXPECT_EQ(progress.steps_while_drawing, 0);
  EXPECT_EQ(progress.steps_after_saving, 109);
  EXPECT_TRUE(progress.filled_at_end);
}

// The cancel is requested before Run, so the first step already sees it. The check covers the
// temporary folder as a whole, so no NumbrellLabels_ file of any name may remain, not just the one
// at the returned path.
TEST_F(LabelThreadTest, CancelSeenAtTheFirstStepLeavesNoSheetAndOpensNothing) {
  sink_.cancels.RequestCancel();
  const std::string path = RunThread({{L"/d/a.pdf", 50}});
  const LabelProgress progress = ProgressOf(sink_.events());
  EXPECT_EQ(progress.steps_while_drawing, 1);
  EXPECT_EQ(progress.texts.back(), L"Interrupted by user.\r\n");
  EXPECT_FALSE(std::filesystem::exists(path));
  for (const auto& entry : std::filesystem::directory_iterator(TemporaryFolder()))
    EXPECT_EQ(entry.path().filename().string().find("NumbrellLabels_"), std::string::npos) << entry.path();
  EXPECT_TRUE(opened_.Targets().empty());
}

TEST_F(LabelThreadTest, CharactersTheFontLacksAreNamedOnceBeforeSaving) {
  const std::wstring path = Utf8ToWide((scratch_ / "labels.pdf").string());
  StampJob::Settings settings = bates_.settings;
  settings.bates_template = "Müller 日本 [bates-number:001] Ω";
  TemporarySheets sheets;
  // Built directly rather than through the model, so the sheet goes to a chosen path in scratch_
  // with this test's own template.
  LabelThread thread(std::make_unique<LabelSheetWriter>(std::make_unique<StampJob>(settings), Stock(0),
                                                        std::vector<LabelEntry>{{L"/d/a.pdf", 3}}, path,
                                                        LabelOrder::kAcrossThenDown),
                     path, opened_, sheets);
  thread.Run(sink_);
  const LabelProgress progress = ProgressOf(sink_.events());
  EXPECT_EQ(progress.texts,
            (std::vector<std::wstring>{
                L"Creating Labels...\r\n",
                path + L": the standard fonts cannot show Ω (U+03A9), 日 (U+65E5), 本 (U+672C); printed as \"?\".\r\n",
                L"Saving labels...\r\n", L"Opening " + path + L".\r\n", L"Done.\r\n"}));
  // A notice is the line without its break.
  EXPECT_EQ(thread.notices(), std::vector<std::wstring>{progress.texts[1].substr(0, progress.texts[1].size() - 2)});
  // pdftotext is run with -enc UTF-8 so that the ü of Müller can be matched in the output.
  const CommandResult text = run_command("pdftotext -enc UTF-8 " + quoted(scratch_ / "labels.pdf") + " -");
  EXPECT_NE(text.output.find("Müller ?? 003 ?"), std::string::npos) << text.output;
}

TEST_F(LabelThreadTest, CancelOfTheLargestQuickLabelSheetIsSeenAtTheNextLabel) {
  // A hundredth of this sheet is 20,000,000 labels: asked only once per step, the
  // cancel would wait for all of them.
  sink_.cancels.RequestCancel();
  const auto start = std::chrono::steady_clock::now();
  // One entry with an empty path and the model's largest label count, cast to the entry's 32-bit
  // count.
  const std::string path = RunThread({{L"", static_cast<std::uint32_t>(QuickLabelsModel::kMostLabels)}});
  // The ten-second bound and an askCount of exactly 1 together show that the thread stopped at the
  // first label.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(sink_.askCount(), 1);
  EXPECT_EQ(ProgressOf(sink_.events()).texts.back(), L"Interrupted by user.\r\n");
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(opened_.Targets().empty());
}

// The sheet's folder does not exist. The error line starts with "Error while processing <path>:"
// followed by an indented reason, and the single notice is that shown text without its final
// break.
TEST_F(LabelThreadTest, SheetThatCannotBeWrittenIsReportedWithItsPath) {
  const std::wstring path = Utf8ToWide((scratch_ / "missing" / "labels.pdf").string());
  TemporarySheets sheets;
  LabelThread thread(std::make_unique<LabelSheetWriter>(std::make_unique<StampJob>(bates_.settings), Stock(0),
                                                        std::vector<LabelEntry>{{L"/d/a.pdf", 2}}, path,
                                                        LabelOrder::kAcrossThenDown),
                     path, opened_, sheets);
  thread.Run(sink_);
  const std::wstring shown = sink_.shownText();
  EXPECT_TRUE(shown.starts_with(L"Error while processing " + path + L":\r\n  ")) << WideToUtf8(shown);
  EXPECT_NE(shown.find(L"could not be created in the folder " + Utf8ToWide((scratch_ / "missing").string())),
            std::wstring::npos)
      << WideToUtf8(shown);
  EXPECT_TRUE(shown.ends_with(L"\r\n"));
  EXPECT_TRUE(opened_.Targets().empty());
  EXPECT_EQ(thread.notices(), std::vector<std::wstring>{shown.substr(0, shown.size() - 2)});
}

TEST_F(LabelThreadTest, FullDiskIsToldInPlainWordsAndLeavesNoSheet) {
  // 2000 labels are asked for, with the file-size limit set below in place while Run writes.
  std::unique_ptr<LabelThread> thread = model_.CreateLabelThread(0, {{L"/d/a.pdf", 2000}});
  // A file-size limit makes writes fail as a full disk does.
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  const rlimit small{16384, saved.rlim_max};
  const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
  ::setrlimit(RLIMIT_FSIZE, &small);
  thread->Run(sink_);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous_handler);

  const std::wstring shown = sink_.shownText();
  const std::wstring failure = L"Error while processing " + thread->outputPath() +
                               L":\r\n  The label sheet could not be written in the folder " +
                               Utf8ToWide(TemporaryFolder().string()) + L": its disk is full";
  // The message names the temporary folder, not the sheet's path, as the place whose disk is full.
  // The emptiness check then shows the partly written sheet was removed.
  EXPECT_NE(shown.find(failure), std::wstring::npos) << WideToUtf8(shown);
  ASSERT_EQ(thread->notices().size(), 1u);
  EXPECT_TRUE(thread->notices().front().starts_with(failure));
  EXPECT_TRUE(std::filesystem::is_empty(TemporaryFolder()));
  EXPECT_TRUE(opened_.Targets().empty());
}

// ScopedEnv points TMPDIR at a folder that was never created. CreateLabelThread must throw a
// WhatException before any thread exists, and its text names both the folder and the TMPDIR
// variable.
TEST_F(LabelThreadTest, MissingTemporaryFolderIsNamedWithTheVariableThatNamedIt) {
  const std::filesystem::path gone = scratch_ / "gone";
  const ScopedEnv temporary("TMPDIR", gone.string());
  try {
    model_.CreateLabelThread(0, {{L"/d/a.pdf", 1}});
    FAIL() << "a sheet in a missing folder";
  } catch (const WhatException& failure) {
    EXPECT_EQ(std::string(failure.what()),
              "The temporary folder " + gone.string() +
                  " (named by TMPDIR), where label sheets and exported logs are written, does not exist or is not a "
                  "folder. Create it, or start Numbrell with TMPDIR set to a folder that exists.");
  }
}

// A long template at 12 points is too large for stock 3. Creating the thread throws
// LabelTextTooLargeError, and through the page nothing starts: no sheet in the temporary folder
// and nothing opened.
TEST_F(LabelThreadTest, LabelsWhoseTextCannotShowWholeAreRefusedBeforeTheSheet) {
  bates_.settings.bates_template = "ABC000001 CONFIDENTIAL - SUBJECT TO PROTECTIVE ORDER";
  bates_.settings.font_size_in_points = 12;
  EXPECT_THROW(model_.CreateLabelThread(3, {{L"", 36}}), LabelTextTooLargeError);
  // On the Run page the refusal is its log's last line, and nothing runs.
  rows_.entries = {{nullptr, 0, L"/d/a.pdf", 3}};
  model_.SelectAction(RunAction::kCreateLabelSheet);
  model_.SelectStock(3);
  model_.OnRun();
  EXPECT_FALSE(model_.IsRunning());
  EXPECT_NE(model_.log().find(L"does not fit on the labels of Avery 5418 (36 labels)"), std::wstring::npos)
      << WideToUtf8(model_.log());
  EXPECT_TRUE(std::filesystem::is_empty(TemporaryFolder()));
  EXPECT_TRUE(opened_.Targets().empty());
}

// Two rows run with kShowWarning written as 0 and stock 13. The log must hold exactly the four
// thread lines, and the bar ends at 110, the high of the range set at the start.
TEST_F(LabelThreadTest, LabelRunOfThePageLogsEachStepAndFillsTheBar) {
  rows_.entries = {{nullptr, 0, L"/d/a.pdf", 3}, {nullptr, 1, L"/d/b.pdf", 0}};
  registry_.WriteDword(settings::kShowWarning.name, 0);
  model_.SelectAction(RunAction::kCreateLabelSheet);
  model_.SelectStock(13);
  model_.OnRun();
  ASSERT_TRUE(model_.IsRunning());
  // The thread's texts reach the page's log only through the queue, so it is pumped until the
  // model reports it is no longer running.
  ASSERT_TRUE(queue_.PumpUntil([this] { return !model_.IsRunning(); }));
  ASSERT_EQ(opened_.Targets().size(), 1u);
  const std::string path = opened_.Targets().front();
  EXPECT_EQ(model_.log(), L"Creating Labels...\r\nSaving labels...\r\nOpening " + Utf8ToWide(path) + L".\r\nDone.\r\n");
  EXPECT_EQ(model_.progressBar().position, 110);
  const CommandResult text = run_command("pdftotext " + quoted(std::filesystem::path(path)) + " -");
  // ABC0001, ABC0003 and ABC0004 must appear in the sheet and ABC0005 must not.
  for (const char* label : {"ABC0001", "ABC0003", "ABC0004"}) EXPECT_NE(text.output.find(label), std::string::npos) << label;
  EXPECT_EQ(text.output.find("ABC0005"), std::string::npos);
}

TEST_F(LabelThreadTest, CancelOfTheLabelRunIsLoggedAsStoppingInterruptedStopped) {
  // 200000 labels keep the run drawing long enough for the cancel that follows at once to be seen.
  rows_.entries = {{nullptr, 0, L"/d/a.pdf", 200000}};
  registry_.WriteDword(settings::kShowWarning.name, 0);
  model_.DoRunAction(static_cast<int>(RunAction::kCreateLabelSheet));
  model_.OnCancelRun();
  ASSERT_TRUE(queue_.PumpUntil([this] { return !model_.IsRunning(); }));
  // Pumped once more after the run ends, because the page posts "Stopped." to itself.
  queue_.Pump();  // "Stopped." is posted to the page itself
  const std::wstring log = model_.log();
  // The page's "Stopping..." and the thread's first line race for the queue.
  EXPECT_TRUE(log == L"Stopping...\r\nCreating Labels...\r\nInterrupted by user.\r\nStopped.\r\n" ||
              log == L"Creating Labels...\r\nStopping...\r\nInterrupted by user.\r\nStopped.\r\n")
      << WideToUtf8(log);
  EXPECT_TRUE(opened_.Targets().empty());
}

}  // namespace
}  // namespace deskmill
