/*
 * Table test of user_dir_in, which reads a key's folder from text written in the user-dirs.dirs
 * form for a given home. The value must be quoted and absolute. $HOME is replaced only as a whole
 * word at the start, and trailing slashes are dropped. Carriage returns, spaces around = and
 * comment lines are handled. A later valid line wins, while a later invalid line is ignored.
 */
#include "platform/src/user_dirs.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

constexpr char kDocumentsKey[] = "XDG_DOCUMENTS_DIR";

TEST(UserDirs, DocumentsFolderAsXdgUserDirsWritesIt) {
  const struct {
    const char* text;
    std::optional<std::filesystem::path> folder;
  } cases[] = {
      {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n",
       "/home/ann/Documents"},
      {"XDG_DOCUMENTS_DIR=\"/srv/cases/\"\r\n", "/srv/cases"},
      {"  XDG_DOCUMENTS_DIR = \"$HOME/Akten und Briefe\"", "/home/ann/Akten und Briefe"},
      {"XDG_DOCUMENTS_DIR=\"$HOME\"", "/home/ann"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/\"", "/home/ann"},
      {"XDG_DOCUMENTS_DIR=\"/srv/old\"\nXDG_DOCUMENTS_DIR=\"/srv/new\"", "/srv/new"},
      {"", std::nullopt},
      {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"", std::nullopt},
      {"XDG_DOCUMENTS_DIRS=\"/srv/x\"", std::nullopt},
      {"#XDG_DOCUMENTS_DIR=\"/srv/x\"", std::nullopt},
      {"XDG_DOCUMENTS_DIR=relative/path", std::nullopt},
      {"XDG_DOCUMENTS_DIR=\"relative/path\"", std::nullopt},
      {"XDG_DOCUMENTS_DIR=\"$HOMEWORK\"", std::nullopt},
      // What a shell would expand or run is not taken as written.
      {"XDG_DOCUMENTS_DIR=\"$HOME/$(rm -rf ~)\"", std::nullopt},
      {"XDG_DOCUMENTS_DIR=\"/srv/`id`\"", std::nullopt},
      {"XDG_DOCUMENTS_DIR=\"/srv/a\\\"b\"", std::nullopt},
      {"XDG_DOCUMENTS_DIR=\"/srv/good\"\nXDG_DOCUMENTS_DIR=\"$USER/x\"", "/srv/good"},
  };
  // Each case's text is printed on failure to show which one broke.
  for (const auto& c : cases) EXPECT_EQ(user_dir_in(c.text, kDocumentsKey, "/home/ann"), c.folder) << c.text;
}

}  // namespace
}  // namespace platform
