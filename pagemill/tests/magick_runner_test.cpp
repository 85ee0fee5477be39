#include "pagemill/src/magick/runner.h"

#include <gtest/gtest.h>

#include "pagemill/src/magick/script_tokens.h"
#include "pagemill/tests/magick_fixtures.h"
#include "pagemillcore/src/server/error.h"

namespace pagemill::magick {
namespace {

using testing::FakeMagickHome;
using testing::ScopedEnv;
using testing::fake_arguments;
using Arguments = std::vector<std::string>;

TEST(MagickRunner, MagickIsPreferredAndGetsTheArgumentsUnchanged) {
  const FakeMagickHome home({"magick", "convert", "identify"});
  const auto result = run_magick({"-script", "/tmp/does-not-matter"}, MagickTimeLimits{}.identify);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(fake_arguments(result->output), (Arguments{"-script", "/tmp/does-not-matter"}));
}

TEST(MagickRunner, SixIdentifiesByPingingQuietly) {
  const FakeMagickHome home({"convert", "identify"});
  const auto result = run_magick({"identify", "-format", "%c\\n", "/tmp/a.tif"}, MagickTimeLimits{}.identify);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(fake_arguments(result->output), (Arguments{"-quiet", "-ping", "-format", "%c\\n", "/tmp/a.tif"}));
}

TEST(MagickRunner, SixRunsTheScriptsTokensThroughConvert) {
  const FakeMagickHome home({"convert", "identify"});
  const Arguments script_arguments = {
      "/tmp/my scan.tif", "-font", "/fonts/Liberation Sans.ttf", "-fill", "black", "(", "-clone", "0",
      "-set", "comment", "NumbrellUndo:scan-0123456789.tif", "-annotate", "+10+10",
      "100% \"quoted\" \\ it's @home\nline", ")", "-write", "/tmp/out 1.tif"};
  std::string script;
  for (const std::string& argument : script_arguments) script += quote_script_token(argument) + " ";
  const std::filesystem::path script_path = home.path() / ".tmpabcdef";
  testing::write_file(script_path, script);

  const auto result = run_magick({"-script", script_path.string()}, MagickTimeLimits{}.identify);
  ASSERT_TRUE(result.ok());
  Arguments expected = {"-respect-parentheses"};
  expected.insert(expected.end(), script_arguments.begin(), script_arguments.end());
  expected.emplace_back("null:");
  EXPECT_EQ(fake_arguments(result->output), expected);
}

TEST(MagickRunner, SixScriptThatCannotBeReadIsItsFileError) {
  const FakeMagickHome home({"convert", "identify"});
  const auto result = run_magick({"-script", (home.path() / "missing").string()}, MagickTimeLimits{}.identify);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(pagemillcore::server::error::from_any_error(result.error()).error_code(), numbrell::NotFound);
}

TEST(MagickRunner, OurPolicyUnlessTheUserChoseAConfiguration) {
  platform::Environment environment;
  environment.set("MAGICK_HOME", "/usr/bin");
  const testing::ScratchFolder policy;
  // Without the file the stock policy is left in force.
  EXPECT_EQ(magick_environment(environment, policy.path()).get("MAGICK_CONFIGURE_PATH"), std::nullopt);
  testing::write_file(policy.path() / "policy.xml", "<policymap/>");
  EXPECT_EQ(magick_environment(environment, policy.path()).get("MAGICK_CONFIGURE_PATH"), policy.path().string());
  environment.set("MAGICK_CONFIGURE_PATH", "/home/user/magick");
  EXPECT_EQ(magick_environment(environment, policy.path()).get("MAGICK_CONFIGURE_PATH"), "/home/user/magick");
}

TEST(MagickRunner, PolicyShipsBesideTheProgram) {
  EXPECT_TRUE(std::filesystem::is_regular_file(policy_dir() / "policy.xml"));
}

}  // namespace
}  // namespace pagemill::magick
