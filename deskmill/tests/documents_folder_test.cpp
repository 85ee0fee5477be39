/*
 * These tests run OpenDocumentsFolder against a scratch home and config folder. ScopedEnv points
 * HOME and XDG_CONFIG_HOME at them, and RecordingLauncher writes each "open PATH" line to
 * opened.txt, which the tests read back. The tests expect the folder named by XDG_DOCUMENTS_DIR in
 * user-dirs.dirs, with $HOME expanded, to be opened and created when missing. When there is no
 * such file, or the folder cannot be made, the home folder is opened instead.
 */
#include "deskmill/src/core/documents/documents_folder.h"

#include <gtest/gtest.h>

#include <fstream>

#include "deskmill/tests/server_pool_fixture.h"
#include "test_support/scratch.h"

namespace deskmill {
namespace {

using test_support::ScratchFolder;
using test_support::read_file;
using testing::ScopedEnv;

class DocumentsFolderTest : public ::testing::Test {
 protected:
  ScratchFolder scratch_;
  // Members are initialized in declaration order, so scratch_ exists before these paths, and the
  // paths exist before the variables that use them.
  const std::filesystem::path home_ = scratch_.path() / "home";
  const std::filesystem::path config_ = scratch_.path() / "config";
  const std::filesystem::path record_ = scratch_.path() / "opened.txt";
  ScopedEnv home_variable_{"HOME", home_.string()};
  ScopedEnv config_variable_{"XDG_CONFIG_HOME", config_.string()};
  RecordingLauncher launcher_{record_};

  void WriteUserDirs(const std::string& text) {
    std::filesystem::create_directories(config_);
    std::ofstream(config_ / "user-dirs.dirs") << text;
  }
};

TEST_F(DocumentsFolderTest, InsertOpensTheDocumentsFolderOfTheUserDirsFileMakingItWhenMissing) {
  WriteUserDirs("XDG_DOCUMENTS_DIR=\"$HOME/Case Documents\"\n");
  OpenDocumentsFolder(launcher_);
  EXPECT_EQ(read_file(record_), "open " + (home_ / "Case Documents").string() + "\n");
  EXPECT_TRUE(std::filesystem::is_directory(home_ / "Case Documents"));
}

TEST_F(DocumentsFolderTest, WithoutAUserDirsFileInsertOpensTheHomeFolder) {
  std::filesystem::create_directories(home_);
  OpenDocumentsFolder(launcher_);
  EXPECT_EQ(read_file(record_), "open " + home_.string() + "\n");
}

TEST_F(DocumentsFolderTest, ADocumentsFolderThatCannotBeMadeGivesTheHomeFolder) {
  std::filesystem::create_directories(home_);
  std::ofstream(scratch_.path() / "a file");
  // The documents folder would lie under a regular file, so it cannot be created.
  WriteUserDirs("XDG_DOCUMENTS_DIR=\"" + (scratch_.path() / "a file" / "Documents").string() + "\"\n");
  OpenDocumentsFolder(launcher_);
  EXPECT_EQ(read_file(record_), "open " + home_.string() + "\n");
}

}  // namespace
}  // namespace deskmill
