/*
 * Tests ProgressReporter, which gathers a worker's texts, progress position and CSV text and hands
 * them to a ProgressSink in batches through Flush, called by the worker or by the flush timer that
 * the sink arms. RecordingSink plays the window: it records each posted event, keeps cancel
 * callbacks in a CancelRegistry, and TimerTick runs one timer tick through the kept
 * ProgressFlusher. The tests cover how pending work collapses into events and in what order, when
 * the timer is armed and stops, range clamping, how cancels reach reporters, how Ask blocks on a
 * continue signal, and formatting through LoadString and FormatText.
 */
#include "deskmill/src/core/progress/progress_reporter.h"

#include <gtest/gtest.h>

#include <thread>

#include "deskmill/tests/recording_sink.h"

namespace deskmill {
namespace {

using testing::RecordingSink;

// The checker's dialog replaces its status text with each text it gets: texts within one
// flush would run together there, the question after the last step's text.
TEST(ProgressReporter, CheckerTextsWithinOneFlushReachTheWindowAsOneEventOfTheLatestText) {
  RecordingSink sink;
  // With raw_text true, texts get no line ending and only the latest is posted, as the expected
  // texts below show.
  ProgressReporter checker(sink, /*raw_text=*/true);
  checker.Log(L"Searching /d");
  checker.Log(L"Checking /d/a.pdf");
  checker.Log(L"Checking /d/b.pdf");
  // TimerTick is true because the flush posted something: the three Log calls became one
  // ShowTextEvent holding only the last text.
  EXPECT_TRUE(sink.TimerTick());
  ASSERT_EQ(sink.events().size(), 1u);
  EXPECT_EQ(std::get<ShowTextEvent>(sink.events()[0]).text, L"Checking /d/b.pdf");
  checker.Log(L"Checking /d/c.pdf");
  checker.LogString(StringId::RemovedBatesNumbers, {std::wstring_view(L"/d/c.pdf")});
  // LogString formats the string-table text with its arguments; the later of the two texts pending
  // at this Flush is the one posted.
  EXPECT_TRUE(checker.Flush());
  EXPECT_EQ(std::get<ShowTextEvent>(sink.events().back()).text, L"Removed Bates numbers from /d/c.pdf.");
}

TEST(ProgressReporter, RunLogLinesEndInCarriageReturnLineFeed) {
  RecordingSink sink;
  ProgressReporter run(sink, false);
  // The wide argument fills the path and the narrow one the message; the comma inside the path is
  // plain text and is not split on.
  run.LogString(StringId::ErrorWhileStamping, {std::wstring_view(L"/d/a,b.pdf"), std::string_view("The file is encrypted.")});
  run.LogString(StringId::Canceled, {});
  run.Flush();
  // The formatted text carries its own CRLF between its parts, and each logged line gets one more
  // at its end.
  EXPECT_EQ(sink.shownText(), L"/d/a,b.pdf was not stamped and is unchanged:\r\nThe file is encrypted.\r\nCanceled\r\n");
}

TEST(ProgressReporter, OneFlushPostsTextPositionAndCsvOnceEachInThatOrder) {
  RecordingSink sink;
  ProgressReporter run(sink, false);
  // 1000 rounds of a step, a one-character text and a four-byte CSV line, with no flush in
  // between.
  for (int i = 0; i < 1000; ++i) {
    run.Step();
    run.Log(L"x");
    run.AddCsv("a,b\n");
  }
  EXPECT_TRUE(run.Flush());
  const auto events = sink.events();
  ASSERT_EQ(events.size(), 3u);
  // Each "x" gains "\r\n": 1000 × 3 = 3000 characters in one event.
  EXPECT_EQ(std::get<ShowTextEvent>(events[0]).text.size(), 3000u);
  // The position is the step count, 1000, posted once.
  EXPECT_EQ(std::get<SetPositionEvent>(events[1]).position, 1000u);
  // 1000 × "a,b\n" (4 bytes) = 4000.
  EXPECT_EQ(std::get<CsvTextEvent>(events[2]).text.size(), 4000u);
  // Nothing is pending, so the second Flush posts nothing and returns false.
  EXPECT_FALSE(run.Flush());
}

TEST(ProgressReporter, ProgressChangedAndChangedBackPostsNoPosition) {
  RecordingSink sink;
  ProgressReporter run(sink, false);
  // The first flush posts position 5.
  run.SetProgress(5);
  run.Flush();
  run.AddProgress(3);
  run.SetProgress(5);
  // 5 + 3 = 8 and then back to 5 matches the last posted position, so this flush has nothing to
  // post.
  EXPECT_FALSE(run.Flush());
  EXPECT_EQ(sink.positions(), std::vector<std::uint32_t>{5});
}

TEST(ProgressReporter, TimerIsArmedOnceAndStopsAfterOneIdleTick) {
  RecordingSink sink;
  ProgressReporter run(sink, false);
  run.Log(L"one");
  run.Step();
  // The first pending item arms the timer; the Step that follows it before any tick does not arm
  // it again.
  EXPECT_EQ(sink.armCount(), 1);
  EXPECT_TRUE(sink.TimerTick());
  run.Log(L"two");  // still armed: the timer keeps running while texts come
  EXPECT_EQ(sink.armCount(), 1);
  EXPECT_TRUE(sink.TimerTick());
  // A tick with nothing pending returns false, which is the window's cue to stop the timer; the
  // next Log therefore arms it a second time.
  EXPECT_FALSE(sink.TimerTick());  // idle: the window stops its timer
  run.Log(L"three");
  EXPECT_EQ(sink.armCount(), 2);
  EXPECT_TRUE(sink.TimerTick());
  EXPECT_EQ(sink.shownText(), L"one\r\ntwo\r\nthree\r\n");
}

TEST(ProgressReporter, TimerOutlivingItsReporterFindsNothingAndStops) {
  RecordingSink sink;
  {
    ProgressReporter run(sink, false);
    // The text stays pending and is never flushed before the reporter goes.
    run.Log(L"lost with the reporter");
  }
  // The sink still holds the flusher, but with its reporter destroyed the tick finds nothing and
  // returns false.
  EXPECT_FALSE(sink.TimerTick());
  EXPECT_TRUE(sink.events().empty());
}

TEST(ProgressReporter, RangeIsPostedAtOnceAndClampedToTheMessageIntegers) {
  RecordingSink sink;
  ProgressReporter run(sink, false);
  // No Flush is needed: ranges are posted at once. 1e12 is clamped to the largest int32.
  run.SetRange(0, 1e12);
  // -4 becomes a low of 0 and 12.9 is cut down to 12.
  run.SetRange(-4, 12.9);
  const auto events = sink.events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(std::get<SetRangeEvent>(events[0]).high, std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(std::get<SetRangeEvent>(events[1]).low, 0u);
  EXPECT_EQ(std::get<SetRangeEvent>(events[1]).high, 12);
}

TEST(ProgressReporter, FinishFlushesThenPostsFinished) {
  RecordingSink sink;
  ProgressReporter run(sink, false);
  run.AddCsv("Bates,Number\n");
  // Finish posts the pending CSV first and then FinishedEvent.
  run.Finish();
  const auto events = sink.events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<CsvTextEvent>(events[0]));
  EXPECT_TRUE(std::holds_alternative<FinishedEvent>(events[1]));
}

TEST(ProgressReporter, CancelBeforeTheWorkerRegistersStillReachesIt) {
  RecordingSink sink;
  // The cancel is recorded in the registry before any reporter registers, so one registered later
  // still sees it.
  sink.cancels.RequestCancel();
  const ProgressReporter late(sink, false);
  EXPECT_TRUE(late.IsCanceled());
}

TEST(ProgressReporter, CancelReachesEveryRegisteredWorkerOnce) {
  RecordingSink sink;
  const ProgressReporter first(sink, false);
  const ProgressReporter second(sink, true);
  EXPECT_FALSE(first.IsCanceled());
  EXPECT_FALSE(first.CancelEvent().is_set());
  sink.cancels.RequestCancel();
  // A second request does not change the result seen by either reporter.
  sink.cancels.RequestCancel();
  EXPECT_TRUE(first.IsCanceled());
  EXPECT_TRUE(second.IsCanceled());
  // A worker waiting for a server wakes on the event.
  EXPECT_TRUE(first.CancelEvent().is_set());
  EXPECT_TRUE(second.CancelEvent().is_set());
}

TEST(ProgressReporter, CallbackKeptPastItsReporterCancelsHarmlessly) {
  RecordingSink sink;
  { const ProgressReporter gone(sink, false); }
  sink.cancels.RequestCancel();  // must not touch the destroyed reporter
  SUCCEED();
}

// The worker waits on a thread of its own; the test plays the window.
TEST(ProgressReporter, AskWaitsForContinueAndAnswersTrue) {
  RecordingSink sink;
  ProgressReporter checker(sink, true);
  std::atomic<bool> answered{false};
  bool answer = false;
  // Ask blocks its thread, so it runs apart from the test thread, which plays the window.
  std::thread worker([&] {
    answer = checker.Ask(StringId::RemovedBatesNumbers, {std::wstring_view(L"a.pdf")});
    answered = true;
  });
  while (sink.Count<WaitForContinueEvent>() == 0) std::this_thread::yield();
  // Ask has not returned, because nothing has signaled yet.
  EXPECT_FALSE(answered);
  const auto events = sink.events();
  // Ask first shows its formatted text, then posts the WaitForContinueEvent that carries the
  // signal.
  EXPECT_EQ(std::get<ShowTextEvent>(events.at(0)).text, L"Removed Bates numbers from a.pdf.");
  // Signaling with no cancel pending lets Ask return true.
  std::get<WaitForContinueEvent>(events.back()).signal.Signal();
  worker.join();
  EXPECT_TRUE(answer);
}

TEST(ProgressReporter, CancelWhileAskWaitsReleasesItWithFalse) {
  RecordingSink sink;
  ProgressReporter checker(sink, true);
  bool answer = true;
  std::thread worker([&] { answer = checker.Ask(StringId::Canceled, {}); });
  while (sink.Count<WaitForContinueEvent>() == 0) std::this_thread::yield();
  sink.cancels.RequestCancel();  // the window cancels, then lets the waiting worker go
  const auto events = sink.events();
  // The signal is taken from the recorded event; signaling it releases the worker, as the join
  // shows.
  const ContinueSignal signal = std::get<WaitForContinueEvent>(events.back()).signal;
  signal.Signal();
  // A second Signal on an already released wait does no harm.
  signal.Signal();
  worker.join();
  // The cancel came before the release, so Ask answers false.
  EXPECT_FALSE(answer);
}

TEST(ProgressReporter, AskReleasedWhenTheWindowDropsTheSignal) {
  struct ForgetfulSink : RecordingSink {
    void Post(ProgressEvent event) override {
      // Every event except the wait is recorded, so the signal is destroyed with the dropped
      // event.
      if (!std::holds_alternative<WaitForContinueEvent>(event)) RecordingSink::Post(std::move(event));
    }
  } sink;
  ProgressReporter checker(sink, true);
  // Ask returns false instead of blocking forever; no other thread exists here to release it.
  EXPECT_FALSE(checker.Ask(StringId::Canceled, {}));
}

TEST(ProgressReporter, WorkerAndTimerFlushConcurrentlyWithoutLosingText) {
  RecordingSink sink;
  ProgressReporter run(sink, false);
  std::atomic<bool> done{false};
  std::thread timer([&] {
    while (!done) sink.TimerTick();
  });
  for (int i = 0; i < 20000; ++i) {
    run.Log(L"x");
    run.AddCsv("y");
    run.Step();
  }
  done = true;
  timer.join();
  // Finish flushes whatever the last tick missed.
  run.Finish();
  // 20000 texts × "x\r\n" = 60000 characters: no text is lost or duplicated between the two
  // flushers.
  EXPECT_EQ(sink.shownText().size(), 3 * 20000u);  // "x\r\n" each
  EXPECT_EQ(sink.csvText().size(), 20000u);
  EXPECT_EQ(sink.positions().back(), 20000u);
}

TEST(StringTable, RunTextsFormatTheirArguments) {
  struct Case {
    StringId id;
    std::vector<FormatArgument> arguments;
    std::wstring expected;
  };
  const Case cases[] = {
      {StringId::Canceled, {}, L"Canceled"},
      {StringId::RemovedBatesNumbers, {std::wstring_view(L"/d/a.pdf")}, L"Removed Bates numbers from /d/a.pdf."},
      {StringId::ErrorWhileRemoving,
       {std::wstring_view(L"/d/a.pdf"), std::string_view("The file has no stamp to undo.")},
       L"Bates numbers were not removed from /d/a.pdf:\r\nThe file has no stamp to undo."},
      {StringId::BatesRangeAndPath, {std::string_view("ABC001 - ABC012"), std::wstring_view(L"/d/b.pdf")},
       L"ABC001 - ABC012 /d/b.pdf"},
      {StringId::ErrorWhileStamping, {std::wstring_view(L"/d/%s.pdf"), std::string_view("caf\xc3\xa9 %hs")},
       L"/d/%s.pdf was not stamped and is unchanged:\r\ncaf\u00e9 %hs"},
  };
  // The last case shows that "%s" inside the path and "%hs" inside the message are copied as they
  // are, and that narrow arguments are converted from UTF-8 to wide text.
  for (const Case& c : cases) EXPECT_EQ(FormatText(LoadString(c.id), c.arguments), c.expected);
}

TEST(StringTable, MismatchedArgumentsAreRefused) {
  using Arguments = std::vector<FormatArgument>;
  // FormatText throws invalid_argument when it has too few arguments or too many, or meets a
  // specifier other than %s and %hs; "%%" becomes one "%".
  EXPECT_THROW(FormatText(L"%s", Arguments{}), std::invalid_argument);
  EXPECT_THROW(FormatText(L"%hs", Arguments{std::string_view("a"), std::string_view("b")}), std::invalid_argument);
  EXPECT_THROW(FormatText(L"%d", Arguments{}), std::invalid_argument);
  EXPECT_EQ(FormatText(L"100%%", Arguments{}), L"100%");
}

}  // namespace
}  // namespace deskmill
