/*
 * Checks how ImageMagick is launched, using fake homes that hold only the named tools and echo
 * their arguments. When "magick" exists it gets the arguments unchanged. With only convert and
 * identify, identify calls gain -quiet -ping, and a -script file is tokenized and run through
 * convert between -respect-parentheses and null:. Also covered are the choice of policy folder,
 * short error excerpts and failure messages.
 */
#include "pagemill/src/magick/runner.h"

#include <gtest/gtest.h>

#include "pagemill/src/magick/script_tokens.h"
#include "pagemill/tests/magick_fixtures.h"
#include "pagemill/tests/protocol_error.h"
#include "pagemillcore/src/answers/error.h"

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
  // The leading "identify" word is dropped and -quiet -ping are put before the rest.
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
  // quote_script_token is used so that spaces, quotes, backslashes, % and @ come back as the same
  // tokens.
  for (const std::string& argument : script_arguments) script += quote_script_token(argument) + " ";
  const std::filesystem::path script_path = home.path() / ".tmpabcdef";
  test_support::write_file(script_path, script);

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
  // A script file that cannot be read is reported as NotFound, not as a failed run.
  EXPECT_EQ(protocol_error(result.error()).error_code(), numbrell::NotFound);
}

TEST(MagickRunner, OurPolicyUnlessTheUserChoseAConfiguration) {
  platform::Environment environment;
  environment.set("MAGICK_HOME", "/usr/bin");
  const test_support::ScratchFolder policy;
  // Without the file the stock policy is left in force.
  EXPECT_EQ(magick_environment(environment, policy.path()).get("MAGICK_CONFIGURE_PATH"), std::nullopt);
  test_support::write_file(policy.path() / "policy.xml", "<policymap/>");
  EXPECT_EQ(magick_environment(environment, policy.path()).get("MAGICK_CONFIGURE_PATH"), policy.path().string());
  environment.set("MAGICK_CONFIGURE_PATH", "/home/user/magick");
  EXPECT_EQ(magick_environment(environment, policy.path()).get("MAGICK_CONFIGURE_PATH"), "/home/user/magick");
}

// Blank lines are dropped, up to three lines are joined with "; ", and the result is cut to 300
// characters plus "...". "first; " is 7 characters, so 293 x's follow. Tab becomes a space, and
// each other control byte or non-ASCII byte becomes "?".
TEST(MagickRunner, ErrorExcerptIsShortPrintableAndFromTheFirstLines) {
  const std::string long_line(500, 'x');
  const struct {
    std::string said;
    std::string excerpt;
  } cases[] = {
      {"", ""},
      {"\n \r\n\t\n", ""},
      {"convert: unable to read font `Arial'.\n", "convert: unable to read font `Arial'."},
      {"one\r\n\r\ntwo\nthree\nfour\n", "one; two; three"},
      // Terminal escapes, other control bytes and what is not ASCII never pass.
      {"\x1b[31mred\x1b[0m\tbell\a \xc3\xa9\x7f" "end", "?[31mred?[0m bell? ???end"},
      {long_line + "\nnext\n", std::string(300, 'x') + "..."},
      {"first\n" + long_line, "first; " + std::string(293, 'x') + "..."},
  };
  for (const auto& test : cases) EXPECT_EQ(error_excerpt(test.said), test.excerpt) << test.said;
}

TEST(MagickRunner, AFailedRunIsDescribedInImageMagicksWords) {
  platform::CompletedProcess run{1, "", "identify: improper image header `notes.tif'.\n"};
  // The excerpt follows the prefix after ": ", and empty error output leaves only the prefix.
  EXPECT_EQ(describe_failed_run("ImageMagick failed", run),
            "ImageMagick failed: identify: improper image header `notes.tif'.");
  run.error_output.clear();
  EXPECT_EQ(describe_failed_run("ImageMagick failed", run), "ImageMagick failed");
}

// The policy folder beside the program must hold policy.xml, or magick_environment leaves the
// stock policy in force.
TEST(MagickRunner, PolicyShipsBesideTheProgram) {
  EXPECT_TRUE(std::filesystem::is_regular_file(policy_dir() / "policy.xml"));
}

}  // namespace
}  // namespace pagemill::magick
