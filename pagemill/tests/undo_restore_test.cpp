/*
 * Tests the two helpers undo uses to pick a file name. plain_restore_name keeps a recorded name
 * only when it is one plain path component. restore_path_for joins that name to the document's
 * folder. It answers nullopt for the document's own name or a refused name, and an error when
 * another existing file holds the name.
 */
#include "pagemill/src/common/restore.h"

#include <gtest/gtest.h>

#include <fstream>

#include "test_support/stamp_fixture.h"

namespace pagemill::common {
namespace {

TEST(PlainRestoreName, OnlyOnePlainFileNameIsUsed) {
  struct Case {
    std::string recorded;
    std::optional<std::string> name;
  };
  // An invalid byte such as \xff comes back as the replacement character U+FFFD. Names that are
  // empty, dot entries, contain a slash or contain an embedded NUL are refused.
  const Case cases[] = {
      {"a.pdf", "a.pdf"},
      {"Scan 01 (copy).pdf", "Scan 01 (copy).pdf"},
      {"\xff" "a.pdf", "\xef\xbf\xbd" "a.pdf"},
      {"", std::nullopt},
      {".", std::nullopt},
      {"..", std::nullopt},
      {"../x.pdf", std::nullopt},
      {"/tmp/x.pdf", std::nullopt},
      {"old\\a.pdf", "old\\a.pdf"},  // a backslash is a letter of the name
      {"old/a.pdf", std::nullopt},
      {std::string("a\0.pdf", 6), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(plain_restore_name(c.recorded), c.name) << c.recorded;
}

TEST(RestorePath, IsTheDocumentsFolderWithTheNameUnlessThatIsAnotherExistingFile) {
  const test_support::ScratchFolder folder;
  const auto document = folder.path() / "b.pdf";
  std::ofstream(document) << "stamped";

  auto fresh = restore_path_for(document, "a.pdf");
  ASSERT_TRUE(fresh.ok());
  EXPECT_EQ(fresh.value(), folder.path() / "a.pdf");

  // Restoring to the document's own name means there is nothing to rename.
  auto itself = restore_path_for(document, "b.pdf");
  ASSERT_TRUE(itself.ok());
  EXPECT_EQ(itself.value(), std::nullopt);

  auto crafted = restore_path_for(document, "../a.pdf");
  ASSERT_TRUE(crafted.ok());
  EXPECT_EQ(crafted.value(), std::nullopt);

  // From here on, the name belongs to another file, so undo must refuse rather than overwrite it.
  std::ofstream(folder.path() / "a.pdf") << "someone else's";
  auto taken = restore_path_for(document, "a.pdf");
  ASSERT_FALSE(taken.ok());
  EXPECT_NE(taken.error().message.find("File exists"), std::string::npos) << taken.error().message;
}

}  // namespace
}  // namespace pagemill::common
