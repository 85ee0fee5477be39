/*
 * Tests CRWRegistry, a file-backed store of named dword and string values. Reading a missing dword
 * writes its default back unless that default is kUnwrittenDefault, and writes replace the whole
 * file. A file that does not parse reads as empty, logs one warning and is copied aside before the
 * first write replaces it. The fixture gives each test its own scratch folder: file() is the store
 * path inside it, stored() parses the file as it stands, and store() places raw text there before
 * a registry opens it. Writers in separate processes are checked to lose nothing.
 */
#include "deskmill/src/core/storage/registry.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "test_support/scratch.h"
#include "support/src/log.h"
#include "test_support/scoped_env.h"

namespace deskmill {
namespace {

using test_support::read_file;
using test_support::ScratchFolder;
using test_support::write_file;

class Registry : public ::testing::Test {
 protected:
  // The store sits two folders deep, so writes must make missing folders.
  std::filesystem::path file() const { return scratch_.path() / "Tarnwick" / "Numbrell" / "1.0.reg"; }
  // value() throws if the file does not parse, which fails the test.
  RegistryValues stored() const { return ParseRegistryValues(read_file(file())).value(); }
  void store(const std::string& text) const {
    std::filesystem::create_directories(file().parent_path());
    write_file(file(), text);
  }

  ScratchFolder scratch_;
};

TEST_F(Registry, FirstReadOfADwordCreatesItWithItsDefault) {
  CRWRegistry registry(file());
  // The first read stores the default 1.
  EXPECT_EQ(registry.ReadDword("LabelCount", 1), 1u);
  EXPECT_EQ(stored(), (RegistryValues{{"LabelCount", 1u}}));
  // The stored 1 wins over the new default 7.
  EXPECT_EQ(registry.ReadDword("LabelCount", 7), 1u);
  // The created file is readable and writable by its owner only.
  EXPECT_EQ(std::filesystem::status(file()).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(Registry, TheUnwrittenDefaultIsNeverStored) {
  CRWRegistry registry(file());
  // The unwritten default is returned without creating the file.
  EXPECT_EQ(registry.ReadDword("frame_x", CRWRegistry::kUnwrittenDefault), 0xDEF0u);
  EXPECT_FALSE(std::filesystem::exists(file()));
  ASSERT_TRUE(registry.WriteDword("frame_x", 40));
  EXPECT_EQ(registry.ReadDword("frame_x", CRWRegistry::kUnwrittenDefault), 40u);
}

TEST_F(Registry, AStoredZeroIsReadAsZeroNotAsTheDefault) {
  CRWRegistry registry(file());
  ASSERT_TRUE(registry.WriteDword("pagecount", 0));
  // A stored 0 is a real value and does not count as missing.
  EXPECT_EQ(registry.ReadDword("pagecount", 1), 0u);
}

TEST_F(Registry, ADwordHoldingALongerValueIsOverwrittenOnRead) {
  CRWRegistry registry(file());
  ASSERT_TRUE(registry.WriteString("listcol0", "wider than four bytes"));
  // A string in a dword's place is replaced by the default on read.
  EXPECT_EQ(registry.ReadDword("listcol0", 0), 0u);
  EXPECT_EQ(stored(), (RegistryValues{{"listcol0", 0u}}));
  // With the unwritten default the text stays as it is.
  ASSERT_TRUE(registry.WriteString("frame_cx", "text"));
  EXPECT_EQ(registry.ReadDword("frame_cx", CRWRegistry::kUnwrittenDefault), 0xDEF0u);
  EXPECT_EQ(stored().at("frame_cx"), RegistryValue("text"));
}

TEST_F(Registry, AStringWithoutDefaultReadsEmptyAndStaysMissing) {
  CRWRegistry registry(file());
  // A string read without a default gives empty text and writes nothing.
  EXPECT_EQ(registry.ReadString("nextfile"), "");
  EXPECT_FALSE(std::filesystem::exists(file()));
  // A string read with a default stores it.
  EXPECT_EQ(registry.ReadString("recent0", "/home/a.nbl"), "/home/a.nbl");
  EXPECT_EQ(stored(), (RegistryValues{{"recent0", "/home/a.nbl"}}));
  // 13 bytes with a NUL inside; the read stops at the NUL.
  ASSERT_TRUE(registry.WriteString("file", std::string("/a.nbl\0/b.nbl", 13)));
  EXPECT_EQ(registry.ReadString("file"), "/a.nbl");
}

TEST_F(Registry, DeleteSaysWhetherTheValueWasThere) {
  CRWRegistry registry(file());
  ASSERT_TRUE(registry.WriteString("nextfile", "/a.pdf"));
  ASSERT_TRUE(registry.WriteDword("todo", 1));
  // DeleteValue returns true only when it removed something.
  EXPECT_TRUE(registry.DeleteValue("nextfile"));
  EXPECT_FALSE(registry.DeleteValue("nextfile"));
  EXPECT_EQ(stored(), (RegistryValues{{"todo", 1u}}));
}

TEST_F(Registry, TextThatIsNotUtf8IsRefusedAndChangesNothing) {
  CRWRegistry registry(file());
  ASSERT_TRUE(registry.WriteDword("todo", 2));
  // Text that is not valid UTF-8 is refused, whether value or name, and the stored file stays as
  // it was.
  EXPECT_FALSE(registry.WriteString("nextfile", "/a\xFF.pdf"));
  EXPECT_FALSE(registry.WriteDword("to\xC3", 1));
  EXPECT_EQ(stored(), (RegistryValues{{"todo", 2u}}));
}

TEST_F(Registry, NonAsciiFoldersNamesAndTextsSurvive) {
  const std::filesystem::path folder = scratch_.path() / "\xC3\x9Cn\xC3\xAF" "c\xC3\xB8" "d\xC3\xA9 \xE2\x9C\x93";
  const std::filesystem::path settings = [&folder] {
    // ScopedEnv sets XDG_CONFIG_HOME only while the lambda runs, and SettingsRegistryFile builds
    // the store path under it.
    const test_support::ScopedEnv configuration("XDG_CONFIG_HOME", folder.string());
    return SettingsRegistryFile();
  }();
  EXPECT_EQ(settings, folder / "Tarnwick" / "Numbrell" / "1.0.reg");

  const std::string path = "/home/\xC3\xBCser/\xE6\x96\x87\xE4\xBB\xB6 \xF0\x9F\x93\x84.nbl";
  CRWRegistry registry(settings);
  ASSERT_TRUE(registry.WriteString("recent\xE2\x9C\x93", path));
  // A fresh registry object reads the name and the value back from the file byte for byte.
  EXPECT_EQ(CRWRegistry(settings).ReadString("recent\xE2\x9C\x93"), path);
}

TEST_F(Registry, AnUnparsableFileReadsAsEmptyWithOneWarningAndIsReplacedAtTheNextWrite) {
  // Cases: truncated JSON, binary bytes, a value of the wrong type, a negative number, 2^32 (one
  // past the dword range), an unknown type tag, a bare number in place of a typed value, and an
  // array at the top level.
  const std::string broken[] = {
      R"({"todo":{"dword":1},"nextfile":{"str)",   // truncated
      std::string("\x00\x9F\xFF\x01garbage", 11),  // binary
      R"({"todo":{"dword":"1"}})",                  // a value of the wrong type
      R"({"todo":{"dword":-1}})",
      R"({"todo":{"dword":4294967296}})",
      R"({"todo":{"qword":1}})",
      R"({"todo":1})",
      R"([{"todo":{"dword":1}}])",
  };
  for (const std::string& text : broken) {
    store(text);
    const support::LogCapture log;
    CRWRegistry registry(file());
    // Reads give defaults and leave the file untouched; two reads log a single warning.
    EXPECT_EQ(registry.ReadDword("todo", CRWRegistry::kUnwrittenDefault), 0xDEF0u) << text;
    EXPECT_EQ(registry.ReadString("nextfile"), "") << text;
    EXPECT_EQ(read_file(file()), text) << "only a write replaces it";
    EXPECT_EQ(log.texts(support::LogLevel::Warn).size(), 1u) << text;
    // A read that writes its default replaces the broken file with that one value.
    EXPECT_EQ(registry.ReadDword("LabelCount", 1), 1u);
    EXPECT_EQ(stored(), (RegistryValues{{"LabelCount", 1u}})) << text;
  }
}

// The user's options, recent lists and window place are not lost with the file: the
// first write copies it aside, under a name no earlier copy has, and says where once.
TEST_F(Registry, ADamagedStoreIsCopiedAsideBeforeTheFirstWriteReplacesIt) {
  const std::string damaged = R"({"recent0":{"string":"/cases/a.nbl4"},"label_layout":{"dword":1},"fr)";
  // A ".damaged" copy already exists, so the new copy must take the next name, ".damaged-2".
  store("earlier copy");
  std::filesystem::rename(file(), file().string() + ".damaged");
  store(damaged);
  CRWRegistry registry(file());
  EXPECT_EQ(registry.ReadString("recent0"), "");
  EXPECT_FALSE(registry.TakeDamagedStore()) << "reading alone keeps the file as it is";
  // This read stores its default, and that write first copies the damaged file aside.
  EXPECT_EQ(registry.ReadDword("label_layout", 0), 0u);
  EXPECT_EQ(stored(), (RegistryValues{{"label_layout", 0u}}));
  const std::filesystem::path kept = file().string() + ".damaged-2";
  EXPECT_EQ(read_file(kept), damaged);
  EXPECT_EQ(read_file(file().string() + ".damaged"), "earlier copy");
  // The copy is reported once; the next call returns nothing.
  const std::optional<CRWRegistry::DamagedStore> told = registry.TakeDamagedStore();
  ASSERT_TRUE(told);
  EXPECT_EQ(told->kept, kept);
  EXPECT_TRUE(told->copied);
  EXPECT_FALSE(registry.TakeDamagedStore());
  // The store now parses, so later writes make no copy.
  EXPECT_TRUE(registry.WriteDword("todo", 1));
  EXPECT_FALSE(std::filesystem::exists(file().string() + ".damaged-3")) << "a sound store is not copied";
}

TEST_F(Registry, AFolderThatCannotBeMadeGivesDefaultsAndFailedWrites) {
  // A file where a folder should be stops even root.
  write_file(scratch_.path() / "Tarnwick", "not a folder");
  const support::LogCapture log;
  CRWRegistry registry(file());
  // Reads return their defaults, all writes and deletes fail, and only one warning is logged.
  EXPECT_EQ(registry.ReadDword("show_warning", 1), 1u);
  EXPECT_EQ(registry.ReadString("recent0", "/a.nbl"), "/a.nbl");
  EXPECT_FALSE(registry.WriteDword("todo", 1));
  EXPECT_FALSE(registry.WriteString("nextfile", "/a.pdf"));
  EXPECT_FALSE(registry.DeleteValue("todo"));
  EXPECT_EQ(registry.ReadDword("todo", 0), 0u);
  EXPECT_EQ(log.texts(support::LogLevel::Warn).size(), 1u);
}

TEST_F(Registry, TwoProcessesWritingAtOnceLoseNothingAndTheFileAlwaysParses) {
  constexpr int kValuesPerWriter = 60;
  const auto writer = [&](char prefix) {
    const pid_t pid = ::fork();
    // The parent gets the child's pid back; only the child writes.
    if (pid != 0) return pid;
    CRWRegistry registry(file());
    bool all_written = true;
    for (int i = 0; i < kValuesPerWriter; ++i)
      all_written &= registry.WriteDword(prefix + std::to_string(i), static_cast<std::uint32_t>(i));
    ::_exit(all_written ? 0 : 1);
  };
  const pid_t writers[] = {writer('a'), writer('b')};
  // The file is read without a lock while they write: a rename never shows half a file.
  std::map<pid_t, int> exits;
  int reads = 0;
  // The parent polls both children without blocking and parses the file on every pass until both
  // have exited.
  while (exits.size() < std::size(writers)) {
    for (const pid_t pid : writers) {
      int status = 0;
      if (!exits.contains(pid) && ::waitpid(pid, &status, WNOHANG) == pid) exits[pid] = status;
    }
    if (std::filesystem::exists(file())) {
      EXPECT_TRUE(ParseRegistryValues(read_file(file())).has_value());
      ++reads;
    }
  }
  // Both children exited normally and reported that every write succeeded.
  for (const auto& [pid, status] : exits) EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const RegistryValues values = stored();
  for (const char prefix : {'a', 'b'}) {
    for (int i = 0; i < kValuesPerWriter; ++i) {
      const auto found = values.find(prefix + std::to_string(i));
      ASSERT_NE(found, values.end()) << prefix << i;
      EXPECT_EQ(found->second, RegistryValue(static_cast<std::uint32_t>(i)));
    }
  }
  // Only the store is left in its folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file().parent_path()), {}), 1)
      << "no temporary file is left behind";
  // At least one read ran, so the parse check took place.
  EXPECT_GT(reads, 0);
}

}  // namespace
}  // namespace deskmill
