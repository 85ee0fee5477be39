/*
 * Tests home_in_passwd, which returns the home folder of the first passwd line with a given uid.
 * It gives nothing for a line with too few or too many fields, a relative home, a negative uid, or
 * a uid with no line. It also gives nothing for an empty text or blank lines. A last line without
 * a newline still counts, and a trailing carriage return is not part of the home.
 */
#include "platform/src/passwd_home.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(PasswdHome, FindsTheFirstLineOfTheUser) {
  constexpr char kPasswd[] =
      "root:x:0:0:root:/root:/bin/bash\n"
      "daemon:x:1:1:daemon:/usr/sbin:/usr/sbin/nologin\n"
      "ann:x:1000:1000:Ann Example,,,:/home/ann:/bin/bash\n"
      "again:x:1000:1000::/home/again:/bin/sh\n"
      "broken:x:1001\n"
      "relative:x:1002:1002::home/relative:/bin/sh\n"
      "colons:x:1003:1003::/home/c:/bin/sh:extra\n"
      "signed:x:-1004:1004::/home/s:/bin/sh\n"
      "last:x:1005:1005::/home/last:";
  const struct {
    uid_t uid;
    std::optional<std::filesystem::path> home;
  } cases[] = {
      {0, "/root"},       {1000, "/home/ann"},   {1001, std::nullopt}, {1002, std::nullopt},
      {1003, std::nullopt}, {1004, std::nullopt}, {1005, "/home/last"}, {4242, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(home_in_passwd(kPasswd, c.uid), c.home) << c.uid;
}

TEST(PasswdHome, EmptyOrCarriageReturnTextsGiveNothingBroken) {
  EXPECT_EQ(home_in_passwd("", 0), std::nullopt);
  EXPECT_EQ(home_in_passwd("\n\n", 0), std::nullopt);
  EXPECT_EQ(home_in_passwd("u:x:7:7::/home/u:/bin/sh\r\n", 7), std::filesystem::path("/home/u"));
}

}  // namespace
}  // namespace platform
