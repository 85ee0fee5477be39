/*
 * Tests the two name checks. is_plain_file_name refuses an empty name, ".", "..", any slash or
 * backslash, and a NUL. is_entry_name refuses the same except the backslash, which it takes as an
 * ordinary letter. Both accept dots inside or at the end of a longer name.
 */
#include "platform/src/file_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

TEST(PlainFileName, OneEntryOfAFolderAndNothingElse) {
  for (const char* name : {"scan-0123456789.tif", "..x", "..pdf", "...", "a b", "a:b", "x.", "Ünïcödé.pdf"})
    EXPECT_TRUE(is_plain_file_name(name)) << name;
  for (const std::string& name :
       std::vector<std::string>{"", ".", "..", "../x", "a/b", "a/b.pdf", "/", "/tmp/x", "a\\b", "\\", std::string("a\0b", 3)})
    EXPECT_FALSE(is_plain_file_name(name)) << name;
}

TEST(EntryName, ABackslashIsALetterOfTheName) {
  for (const char* name : {"back\\slash.pdf", "\\", "a b", "..x"}) EXPECT_TRUE(is_entry_name(name)) << name;
  for (const std::string& name : std::vector<std::string>{"", ".", "..", "../x", "a/b", "/", std::string("a\0b", 3)})
    EXPECT_FALSE(is_entry_name(name)) << name;
}

}  // namespace
}  // namespace platform
