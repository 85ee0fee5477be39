/*
 * Tests how a second start hands its command line to the running instance. StoreCommandLineRequest
 * writes a parsed request into a registry file, HasPendingRequest and PendingRequestIsUndo look at
 * the head of the queue, and TakeCommandLineRequest removes one request at a time in the order
 * stored, passing over one that names the file already open. Starts beyond the waiting bound, or
 * whose name is not UTF-8, are refused with a message. An InstanceWatcher, woken by the instance
 * signal, calls back either to handle a request or to bring the window forward, and
 * StartServerPool reports a failed build once and tries again on the next use.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "deskmill/src/core/app/command_line_request.h"
#include "deskmill/src/core/app/exceptions.h"
#include "deskmill/src/core/app/instance_watcher.h"
#include "deskmill/src/core/pool/server_pool_start.h"
#include "test_support/scratch.h"
#include "test_support/runtime_dir.h"

namespace deskmill {
namespace {

using test_support::ScratchFolder;

CommandLineParser Parsed(std::vector<std::string> args) {
  CommandLineParser parsed;
  parsed.Parse(args);
  return parsed;
}

class CommandLineRequests : public ::testing::Test {
 protected:
  ScratchFolder scratch_;
  // Declared after scratch_ because its file path is built from it; members are constructed in
  // declaration order, so swapping the two would read an unbuilt folder.
  CRWRegistry registry_{scratch_ / "1.0.reg"};
};

TEST_F(CommandLineRequests, AStartWithAFileLeavesItsRequestWhichIsTakenOnce) {
  StoreCommandLineRequest(registry_, Parsed({"-stamp", "-pagecount", "12", "/docs/a.pdf"}));
  EXPECT_TRUE(HasPendingRequest(registry_));
  EXPECT_FALSE(PendingRequestIsUndo(registry_));
  // An empty current file name matches no request, so nothing is passed over.
  const auto request = TakeCommandLineRequest(registry_, "");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->file, "/docs/a.pdf");
  // -stamp gives action 1; below, -undo gives 2 and a file alone gives 0.
  EXPECT_EQ(request->action, 1u);
  EXPECT_EQ(request->page_count, 12u);
  EXPECT_FALSE(HasPendingRequest(registry_));
  EXPECT_FALSE(TakeCommandLineRequest(registry_, ""));
}

TEST_F(CommandLineRequests, APlainStartWritesNothingAndAFileAloneIsAListToOpen) {
  StoreCommandLineRequest(registry_, Parsed({}));
  EXPECT_EQ(registry_.ReadString("nextfile"), "");
  // A plain start does not even create the registry file.
  EXPECT_FALSE(std::filesystem::exists(registry_.file()));
  StoreCommandLineRequest(registry_, Parsed({"cases.nbl4"}));
  // The running instance works in another folder: the name it finds is absolute.
  EXPECT_EQ(registry_.ReadString("nextfile"), (std::filesystem::current_path() / "cases.nbl4").string());
  // The default of 99 tells a written 0 from a missing key: both values were written, as 0.
  EXPECT_EQ(registry_.ReadDword("todo", 99), 0u);
  EXPECT_EQ(registry_.ReadDword("pagecount", 99), 0u);
}

TEST_F(CommandLineRequests, TheCurrentFileIsIgnoredButAnotherLetterCaseIsNot) {
  StoreCommandLineRequest(registry_, Parsed({"/docs/list.nbl4"}));
  // The request naming the open file is dropped, not left waiting, as the next line shows.
  EXPECT_FALSE(TakeCommandLineRequest(registry_, "/docs/list.nbl4"));
  EXPECT_FALSE(HasPendingRequest(registry_));
  StoreCommandLineRequest(registry_, Parsed({"/docs/LIST.nbl4"}));
  // The comparison is case-sensitive: LIST.nbl4 is not list.nbl4, so this request is handed on.
  EXPECT_TRUE(TakeCommandLineRequest(registry_, "/docs/list.nbl4"));
}

// A busy program takes no request; later starts wait behind the first in their order.
TEST_F(CommandLineRequests, StartsWhileTheProgramIsBusyWaitInTheirOrder) {
  EXPECT_EQ(StoreCommandLineRequest(registry_, Parsed({"-stamp", "-pagecount", "3", "/docs/x.pdf"})),
            RequestStored::kStored);
  EXPECT_EQ(StoreCommandLineRequest(registry_, Parsed({"/docs/other.nbl4"})), RequestStored::kStored);
  EXPECT_EQ(StoreCommandLineRequest(registry_, Parsed({"-undo", "/docs/y.pdf"})), RequestStored::kStored);
  // Only the head of the queue counts; the undo stored last does not make this true.
  EXPECT_FALSE(PendingRequestIsUndo(registry_)) << "the next one is the stamp";

  const auto first = TakeCommandLineRequest(registry_, "");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->file, "/docs/x.pdf");
  EXPECT_EQ(first->action, 1u);
  EXPECT_EQ(first->page_count, 3u);
  EXPECT_TRUE(HasPendingRequest(registry_));
  // The list just opened is passed over, as it is when it comes first.
  const auto second = TakeCommandLineRequest(registry_, "/docs/other.nbl4");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->file, "/docs/y.pdf");
  EXPECT_EQ(second->action, 2u);
  EXPECT_FALSE(HasPendingRequest(registry_));
  EXPECT_FALSE(TakeCommandLineRequest(registry_, ""));
  EXPECT_EQ(registry_.ReadString(settings::kLaterRequests.name), "") << "nothing is left behind in the store";
}

TEST_F(CommandLineRequests, AStartBeyondTheWaitingBoundOrWithANameNotTextIsTurnedAwayWithAMessage) {
  // Stores kMaxWaitingRequests + 1 requests, all accepted; the start after them is the first
  // refused.
  for (std::size_t i = 0; i <= kMaxWaitingRequests; ++i)
    ASSERT_EQ(StoreCommandLineRequest(registry_, Parsed({"/docs/" + std::to_string(i) + ".nbl4"})),
              RequestStored::kStored);
  const CommandLineParser one_more = Parsed({"/docs/late.nbl4"});
  const RequestStored late = StoreCommandLineRequest(registry_, one_more);
  EXPECT_EQ(late, RequestStored::kTooMany);
  EXPECT_EQ(RequestStoredMessage(late, one_more.file_name()),
            "numbrell: 64 earlier requests still wait for Numbrell, so /docs/late.nbl4 was not taken. Try again once "
            "they are done.");

  // The lone byte \xE9 is not valid UTF-8; the message shows it as the replacement character
  // U+FFFD.
  const CommandLineParser not_text = Parsed({"-stamp", "/docs/caf\xE9.pdf"});
  const RequestStored refused = StoreCommandLineRequest(registry_, not_text);
  EXPECT_EQ(refused, RequestStored::kNameNotText);
  EXPECT_EQ(RequestStoredMessage(refused, not_text.file_name()),
            "numbrell: the name of /docs/caf\uFFFD.pdf is not UTF-8 text, so the file cannot be taken by that name. "
            "Rename it and try again.");
  // A stored request has no message to show.
  EXPECT_EQ(RequestStoredMessage(RequestStored::kStored, "/docs/a.pdf"), "");

  std::size_t taken = 0;
  // The refused starts never entered the queue, so the stored names come back in order with action
  // 0.
  while (const auto request = TakeCommandLineRequest(registry_, "")) {
    EXPECT_EQ(request->file, "/docs/" + std::to_string(taken) + ".nbl4");
    EXPECT_EQ(request->action, 0u);
    ++taken;
  }
  EXPECT_EQ(taken, kMaxWaitingRequests + 1) << "neither refused start took a place";
}

TEST_F(CommandLineRequests, DocumentsAreKnownByNameOrFirstBytesAndEverythingElseIsAList) {
  const std::filesystem::path scan = scratch_ / "scan";
  // The length 8 is given because the bytes hold NULs; built from a plain char pointer, the string
  // would stop at the first one.
  std::ofstream(scan, std::ios::binary) << std::string("II*\0\x08\0\0\0", 8);
  const std::filesystem::path list = scratch_ / "cases.nbl4";
  std::ofstream(list) << "{}";
  // These paths do not exist, so the extension alone decides, in any letter case; the scan has no
  // extension, so its first bytes decide.
  EXPECT_TRUE(NamesDocument("/nowhere/Exhibit 1.PDF"));
  EXPECT_TRUE(NamesDocument("/nowhere/photo.jpeg"));
  EXPECT_TRUE(NamesDocument(scan.string()));
  EXPECT_FALSE(NamesDocument(list.string()));
  EXPECT_FALSE(NamesDocument("/nowhere/cases.nbl4"));
}

// Counts what the watcher hands to the window, and lets the test wait for it.
class WatcherCalls {
 public:
  InstanceWatcher::Callbacks callbacks() {
    // The first callback counts requests and the second forwards, in the order Callbacks takes
    // them.
    return {[this] { Note(requests_); }, [this] { Note(forwards_); }};
  }
  // Waits until the total of both counts reaches `total`.
  void AwaitTotal(int total) {
    std::unique_lock lock(mutex_);
    // The predicate form rechecks after each wakeup and returns at once when the total was reached
    // before the wait began; ten seconds bounds a watcher that never calls.
    ASSERT_TRUE(changed_.wait_for(lock, std::chrono::seconds(10), [&] { return requests_ + forwards_ >= total; }));
  }
  int requests() {
    const std::lock_guard lock(mutex_);
    return requests_;
  }
  int forwards() {
    const std::lock_guard lock(mutex_);
    return forwards_;
  }

 private:
  // Counts and notifies under the mutex, so a waiter cannot check the total between the increment
  // and the notify and miss it.
  void Note(int& count) {
    const std::lock_guard lock(mutex_);
    ++count;
    changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  int requests_ = 0;
  int forwards_ = 0;
};

TEST_F(CommandLineRequests, TheWatcherHandsRequestsOnAndKeepsAnUndoInTheBackground) {
  const test_support::RuntimeDir runtime("watcher-test");
  auto claimed = platform::InstanceSignal::claim("Numbrell.TWK");
  // Both the call and its value must succeed: this process now holds the signal the watcher
  // listens on.
  ASSERT_TRUE(claimed.ok() && claimed.value());
  WatcherCalls calls;
  InstanceWatcher watcher(std::move(*claimed.value()), registry_, calls.callbacks());

  // A plain second start: only brought forward.
  ASSERT_TRUE(platform::set_instance_signal("Numbrell.TWK").ok());
  // No request is stored, so only the forward callback runs.
  calls.AwaitTotal(1);
  EXPECT_EQ(calls.forwards(), 1);

  // An undo: the request, and the window stays where it is.
  StoreCommandLineRequest(registry_, Parsed({"-undo", "/docs/b.pdf"}));
  ASSERT_TRUE(platform::set_instance_signal("Numbrell.TWK").ok());
  calls.AwaitTotal(2);
  // The total of 2 with one request leaves forwards at 1: an undo does not bring the window
  // forward.
  EXPECT_EQ(calls.requests(), 1);
  // Removed so that the next signal finds only the stamp.
  TakeCommandLineRequest(registry_, "");

  // A stamp: the request, and the window comes forward.
  StoreCommandLineRequest(registry_, Parsed({"-stamp", "/docs/c.pdf"}));
  ASSERT_TRUE(platform::set_instance_signal("Numbrell.TWK").ok());
  // 4 = the earlier forward and undo, plus a request and a forward for the stamp.
  calls.AwaitTotal(4);
  EXPECT_EQ(calls.requests(), 2);
  EXPECT_EQ(calls.forwards(), 2);

  // Stop is called twice on purpose: the second call must return without harm.
  watcher.Stop();
  watcher.Stop();
}

TEST(StartServerPool, AFailureIsReportedOnceAndTheNextUseTriesAgain) {
  int builds = 0;
  std::vector<std::string> reports;
  const auto report = [&](const std::string& why) { reports.push_back(why); };
  const auto failing = [&] {
    ++builds;
    // Each call counts as a build, so the count shows whether a later use builds again.
    throw WhatException("Could not find pagemill.");
  };
  EXPECT_FALSE(StartServerPool(failing, report));
  EXPECT_EQ(reports, std::vector<std::string>{"Could not find pagemill."});
  // Succeeds after a failure: builds reaching 2 shows the failure was not remembered, and no
  // report is added.
  EXPECT_TRUE(StartServerPool([&] { ++builds; }, report));
  EXPECT_EQ(builds, 2);
  EXPECT_EQ(reports.size(), 1u);
  // A thrown value that is not an exception still yields false and one report.
  EXPECT_FALSE(StartServerPool([] { throw 42; }, report));
  EXPECT_EQ(reports.size(), 2u);
}

}  // namespace
}  // namespace deskmill
