#include "platform/src/single_instance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <future>

#include "test_support/runtime_dir.h"

namespace platform {
namespace {

using test_support::RuntimeDir;

constexpr std::string_view kName = "Numbrell.TWK";

TEST(InstanceSignal, TheFirstClaimHoldsItUntilItEnds) {
  const RuntimeDir runtime("instance-test");
  auto first = InstanceSignal::claim(kName);
  ASSERT_TRUE(first.ok()) << first.error().message;
  ASSERT_TRUE(first.value().has_value());
  auto second = InstanceSignal::claim(kName);
  ASSERT_TRUE(second.ok()) << second.error().message;
  EXPECT_FALSE(second.value().has_value());
  first.value().reset();
  auto third = InstanceSignal::claim(kName);
  ASSERT_TRUE(third.ok()) << third.error().message;
  EXPECT_TRUE(third.value().has_value());
}

TEST(InstanceSignal, ALaterInstanceSetsTheSignalAndAStopEndsTheWait) {
  const RuntimeDir runtime("instance-test");
  auto claimed = InstanceSignal::claim(kName);
  ASSERT_TRUE(claimed.ok() && claimed.value().has_value());
  InstanceSignal& signal = *claimed.value();
  const Event stop;
  auto waiting = std::async(std::launch::async, [&] { return signal.wait(stop); });
  const auto set = set_instance_signal(kName);
  ASSERT_TRUE(set.ok()) << set.error().message;
  auto woken = waiting.get();
  ASSERT_TRUE(woken.ok());
  EXPECT_TRUE(woken.value());

  auto stopped = std::async(std::launch::async, [&] { return signal.wait(stop); });
  stop.set();
  auto result = stopped.get();
  ASSERT_TRUE(result.ok());
  EXPECT_FALSE(result.value());
}

TEST(InstanceSignal, ASocketLeftByACrashedInstanceDoesNotStopTheNextStart) {
  const RuntimeDir runtime("instance-test");
  // A crashed instance leaves its socket file bound with nobody listening, and its lock
  // file unlocked.
  const auto path = pipe_path(kName);
  ASSERT_TRUE(path.ok());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.value().c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
  ASSERT_TRUE(std::filesystem::exists(path.value()));
  const auto lock = pipe_path(std::string(kName) + ".lock");
  ASSERT_TRUE(lock.ok());
  std::fclose(std::fopen(lock.value().c_str(), "w"));

  auto claimed = InstanceSignal::claim(kName);
  ASSERT_TRUE(claimed.ok()) << claimed.error().message;
  ASSERT_TRUE(claimed.value().has_value());
  const Event stop;
  auto waiting = std::async(std::launch::async, [&] { return claimed.value()->wait(stop); });
  ASSERT_TRUE(set_instance_signal(kName).ok());
  EXPECT_TRUE(waiting.get().value());
}

// Two login sessions of one user have runtime folders of their own and one settings
// folder: the second start finds the first through the lock in that folder, hands over
// to it, and only once the first has ended may it run itself. A lock left by an
// instance that died names a socket nobody listens on and keeps no one out.
TEST(InstanceSignal, OneInstanceRunsPerPlaceWhateverItsRuntimeFolder) {
  const RuntimeDir first_session("instance-first");
  const std::filesystem::path place = first_session.dir() / "settings";
  std::filesystem::create_directories(place);
  auto first = InstanceSignal::claim(kName, place);
  ASSERT_TRUE(first.ok() && first.value().has_value());
  const Event stop;
  auto waiting = std::async(std::launch::async, [&] { return first.value()->wait(stop); });
  {
    const RuntimeDir second_session("instance-second");
    auto second = InstanceSignal::claim(kName, place);
    ASSERT_TRUE(second.ok()) << second.error().message;
    EXPECT_FALSE(second.value().has_value());
    const auto set = set_instance_signal(kName, place);
    ASSERT_TRUE(set.ok()) << set.error().message;
    EXPECT_TRUE(waiting.get().value());
    first.value().reset();
    auto after_first = InstanceSignal::claim(kName, place);
    ASSERT_TRUE(after_first.ok() && after_first.value().has_value());
    after_first.value().reset();
    EXPECT_FALSE(set_instance_signal(kName, place).ok()) << "nobody runs: the lock's old socket is not reached";
  }
}

// A place that cannot hold a lock (no such folder; read-only, for a user who is not
// the superuser) takes nothing from the runtime folder's claim.
TEST(InstanceSignal, APlaceWithoutALockLeavesTheRuntimeFoldersClaim) {
  const RuntimeDir runtime("instance-test");
  const std::filesystem::path nowhere = runtime.dir() / "no such folder";
  auto claimed = InstanceSignal::claim(kName, nowhere);
  ASSERT_TRUE(claimed.ok() && claimed.value().has_value());
  auto second = InstanceSignal::claim(kName, nowhere);
  ASSERT_TRUE(second.ok());
  EXPECT_FALSE(second.value().has_value());
  const Event stop;
  auto waiting = std::async(std::launch::async, [&] { return claimed.value()->wait(stop); });
  ASSERT_TRUE(set_instance_signal(kName, nowhere).ok());
  EXPECT_TRUE(waiting.get().value());
}

TEST(InstanceSignal, SettingTheSignalWithNoInstanceRunningFails) {
  const RuntimeDir runtime("instance-test");
  EXPECT_FALSE(set_instance_signal(kName).ok());
}

}  // namespace
}  // namespace platform
