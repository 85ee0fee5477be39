/*
 * Checks that tokenize_script splits a script into arguments the way ImageMagick's script reader
 * does, and that quote_script_token output tokenizes back to the same arguments.
 */
#include "pagemill/src/magick/script_tokens.h"

#include <gtest/gtest.h>

namespace pagemill::magick {
namespace {

using Tokens = std::vector<std::string>;

// # starts a comment only at the start of a token, and lines opening with @ or : are dropped,
// though " @x :y" are kept. Backslash-newline joins lines both inside and outside quotes, and a
// trailing backslash vanishes.
TEST(ScriptTokens, FollowImageMagicksScriptReader) {
  const struct {
    std::string script;
    Tokens tokens;
  } cases[] = {
      {"a  b\tc\r\nd\n", {"a", "b", "c", "d"}},
      {"\"/tmp/my scan.tif\" -font \"Liberation Sans\"", {"/tmp/my scan.tif", "-font", "Liberation Sans"}},
      // In double quotes only \" and \\ collapse; \n stays for -annotate to read.
      {R"("say \"hi\"" "back\\slash" "two\nlines" "100%%")",
       {"say \"hi\"", "back\\slash", "two\\nlines", "100%%"}},
      {"'single \\ \"kept\"'", {"single \\ \"kept\""}},
      {"\"\" x", {"", "x"}},
      {"pre\"quoted part\"'and more' next", {"prequoted partand more", "next"}},
      {"esc\\ aped \\#not-comment", {"esc aped", "#not-comment"}},
      {"a # comment \"unclosed\n b", {"a", "b"}},
      {"a#b", {"a#b"}},
      {"@file\n:label\n @x :y", {"@x", ":y"}},
      {"con\\\ntinued \"in\\\nquote\"", {"continued", "inquote"}},
      {"\"line\nfeed kept\"", {"line\nfeed kept"}},
      {"tail\\", {"tail"}},
      {"", {}},
  };
  for (const auto& test : cases) {
    const auto tokens = tokenize_script(test.script);
    ASSERT_TRUE(tokens.ok()) << test.script;
    EXPECT_EQ(tokens.value(), test.tokens) << test.script;
  }
}

// An unclosed double or single quote fails the whole script instead of giving a partial token
// list.
TEST(ScriptTokens, UnterminatedQuoteIsAnError) {
  EXPECT_FALSE(tokenize_script("a \"open").ok());
  EXPECT_FALSE(tokenize_script("'open").ok());
}

TEST(ScriptTokens, QuotedArgumentsRoundTrip) {
  const Tokens arguments = {
      "/tmp/a dir/scan 100%.tif", "-set", "comment", "NumbrellUndo:scan-abcdefghij.tif",
      "say \"hi\"", "C:\\path\\", "it's", "@/etc/passwd", "#hash", "two\nlines\r\n",
      "  blanks  ", "", "\\\"", "%[EXIF:*]", "\\\n",
  };
  std::string script;
  // The separator switches between space and newline with the script's length mod 3, so both
  // separators are exercised.
  for (const std::string& argument : arguments) script += quote_script_token(argument) + (script.size() % 3 ? " " : "\n");
  const auto tokens = tokenize_script(script);
  ASSERT_TRUE(tokens.ok());
  EXPECT_EQ(tokens.value(), arguments);
}

}  // namespace
}  // namespace pagemill::magick
