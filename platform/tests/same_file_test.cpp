/*
 * Checks that same_file decides by file identity: a hard link and a symlink to a file count as the
 * same file, another file with equal bytes does not, and a missing path gives an error rather than
 * false.
 */
#include "platform/src/same_file.h"

#include <gtest/gtest.h>

#include "test_support/scratch.h"

namespace platform {
namespace {

using test_support::ScratchFolder;
using test_support::write_file;

TEST(SameFile, ByIdentityUnderAnyNameAndNeverByContent) {
  const ScratchFolder folder;
  write_file(folder / "a", "same bytes");
  write_file(folder / "b", "same bytes");
  std::filesystem::create_hard_link(folder / "a", folder / "link");
  std::filesystem::create_symlink(folder / "a", folder / "alias");
  EXPECT_TRUE(same_file(folder / "a", folder / "link").value());
  EXPECT_TRUE(same_file(folder / "a", folder / "alias").value());
  EXPECT_FALSE(same_file(folder / "a", folder / "b").value());
  // "Cannot tell" must never read as "another file".
  EXPECT_FALSE(same_file(folder / "a", folder / "missing").ok());
}

}  // namespace
}  // namespace platform
