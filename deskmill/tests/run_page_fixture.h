#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <utility>

#include "deskmill/src/core/storage/registry.h"
#include "deskmill/src/core/pages/run_page_model.h"
#include "deskmill/tests/run_page_stand_ins.h"
#include "deskmill/tests/scripted_leases.h"
#include "deskmill/tests/server_pool_fixture.h"
#include "test_support/scratch.h"

namespace deskmill::testing {

// The Run page's model with stand-ins for the other pages, its window and five
// scripted servers, writing its temporary files to a folder of its own.
class RunPageFixture : public ::testing::Test {
 protected:
  RunPageFixture()
      : temporary_("TMPDIR", TemporaryFolder().string()),
        registry_(scratch_ / "settings.reg"),
        model_(view_, queue_, Services([this]() -> ServerLeases& { return servers_; })) {
    std::filesystem::create_directory(TemporaryFolder());
    Attach(model_);
  }
  ~RunPageFixture() override {
    // A run still going when a test fails must not outlive the stand-ins it uses.
    model_.OnCancelRun();
    queue_.PumpUntil([this] { return !model_.IsRunning(); });
  }

  // TMPDIR while the test runs.
  std::filesystem::path TemporaryFolder() const { return scratch_ / "tmp"; }

  // The page's services with other servers.
  RunPageServices Services(std::function<ServerLeases&()> servers) {
    return RunPageServices{registry_, opened_, std::move(servers)};
  }
  // Makes `model` the one the queue and the stand-ins serve.
  void Attach(RunPageModel& model) {
    queue_.Attach(model);
    model.SetLinks(&rows_, &bates_, &rename_);
    model.SetRenameKeeping(&keeping_);
  }

  test_support::ScratchFolder scratch_;
  ScopedEnv temporary_;
  CRWRegistry registry_;
  OpenedTargets opened_;
  ScriptedLeases servers_{5};
  RecordingView view_;
  QueuedSink queue_;
  StandInRows rows_;
  StandInBates bates_;
  StandInRename rename_;
  StandInKeeping keeping_;
  RunPageModel model_;
};

}  // namespace deskmill::testing
