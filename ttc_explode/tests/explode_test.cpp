/*
 * Tests explode on collections built in memory by the sfnt builder and on fonts installed on the
 * system. Each test gets its own mkdtemp folder, which holds the collection file and the fonts
 * folder and is removed afterwards. The tests check the output bytes, the PostScript names
 * fontconfig reads back, the order of syncs, and the errors for damaged input. They also check
 * that nothing is written outside the fonts folder.
 */
#include "ttc_explode/src/explode.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/src/process.h"
#include "test_support/recorded_syncs_hooks.h"
#include "ttc_explode/tests/sfnt_builder.h"

namespace ttc_explode {
namespace {

namespace fs = std::filesystem;
using namespace testing;

const fs::path kLiberation = "/usr/share/fonts/truetype/liberation";
const fs::path kMicroHei = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

class Explode : public ::testing::Test {
 protected:
  Explode() {
    std::string pattern = (fs::temp_directory_path() / "ttc-explode-XXXXXX").string();
    // mkdtemp fills in the X's of the pattern in place.
    root_ = ::mkdtemp(pattern.data());
  }
  ~Explode() override { fs::remove_all(root_); }

  // The folder the fonts go to; not there before the split.
  fs::path fonts() const { return root_ / "sub" / "fonts"; }
  // Each call overwrites the same file, so a loop over cases can reuse it.
  fs::path collection(const std::string& bytes) const {
    const fs::path path = root_ / "collection.ttc";
    write_file(path, bytes);
    return path;
  }
  // A missing folder gives an empty list; names are sorted so comparisons don't depend on
  // directory order.
  std::vector<std::string> entries(const fs::path& folder) const {
    std::vector<std::string> names;
    if (fs::exists(folder))
      for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // This runs fc-scan on the written file as an outside check that the name table is still found
  // at its recorded offset.
  static std::string postscript_name_by_fontconfig(const fs::path& font) {
    const auto scan = platform::run_capturing_output(
        {"/usr/bin/fc-scan", {"--format", "%{postscriptname}", font.string()}, platform::Environment::of_current_process()});
    EXPECT_TRUE(scan.ok() && scan->success());
    return scan.ok() ? scan->output : "";
  }

  fs::path root_;
};

// This builds a font with a head table of 54 zero bytes and a name table holding id 1 and id 6,
// the PostScript name.
Font font_named(const std::string& name) {
  return {{tag("head"), std::string(54, '\0')}, {tag("name"), name_table({{1, "Family"}, {6, name}})}};
}

TEST_F(Explode, EachFontIsOnTheDiskWithItsNameBeforeTheSplitAnswers) {
  const std::string bytes = build_collection({font_named("First"), font_named("Second")});
  const fs::path source = collection(bytes);
  // Each file and then the folder must be synced before the next font is written, so every
  // finished font is on disk even if a later one fails.
  const test_support::RecordedSyncs recorded;
  ASSERT_TRUE(explode(source, fonts()).ok());
  using test_support::sync_of;
  EXPECT_TRUE(recorded.synced_in_order(
      {sync_of(fonts() / "First.ttf"), sync_of(fonts()), sync_of(fonts() / "Second.ttf"), sync_of(fonts())}));
}

TEST_F(Explode, SplitsEachFontIntoAUsableFileAsLongAsTheCollection) {
  const std::string bytes = build_collection(
      {read_ttf(kLiberation / "LiberationSans-Regular.ttf"), read_ttf(kLiberation / "LiberationMono-Regular.ttf")});
  const auto written = explode(collection(bytes), fonts());
  ASSERT_TRUE(written.ok()) << written.error().text();
  ASSERT_EQ(written.value(), (std::vector<fs::path>{fonts() / "LiberationSans.ttf", fonts() / "LiberationMono.ttf"}));
  EXPECT_EQ(entries(fonts()), (std::vector<std::string>{"LiberationMono.ttf", "LiberationSans.ttf"}));

  for (std::size_t i = 0; i < 2; ++i) {
    const std::string file = read_file(written.value()[i]);
    // The font offsets start at byte 12 of the collection, after the tag, the version and the
    // count.
    const std::size_t start = get_u32(bytes, 12 + 4 * i);
    // The table count is the big-endian u16 at byte 4 of the font's offset table.
    const std::size_t table_count = (static_cast<unsigned char>(bytes[start + 4]) << 8) | static_cast<unsigned char>(bytes[start + 5]);
    const std::size_t header = 12 + 16 * table_count;
    ASSERT_EQ(file.size(), bytes.size());
    EXPECT_EQ(file.substr(0, header), bytes.substr(start, header));
    // After the directory, the file must match the collection byte for byte from the same offset,
    // which keeps table offsets valid.
    EXPECT_EQ(file.substr(header), bytes.substr(header));
  }
  EXPECT_EQ(postscript_name_by_fontconfig(written.value()[0]), "LiberationSans");
  EXPECT_EQ(postscript_name_by_fontconfig(written.value()[1]), "LiberationMono");
}

TEST_F(Explode, SplitsDebiansMicroHeiCollection) {
  const auto written = explode(kMicroHei, fonts());
  ASSERT_TRUE(written.ok()) << written.error().text();
  EXPECT_EQ(entries(fonts()), (std::vector<std::string>{"WenQuanYiMicroHei.ttf", "WenQuanYiMicroHeiMono.ttf"}));
  EXPECT_EQ(postscript_name_by_fontconfig(fonts() / "WenQuanYiMicroHei.ttf"), "WenQuanYiMicroHei");
  EXPECT_EQ(postscript_name_by_fontconfig(fonts() / "WenQuanYiMicroHeiMono.ttf"), "WenQuanYiMicroHeiMono");

  // A second split replaces the files whole and leaves no temporary file behind.
  ASSERT_TRUE(explode(kMicroHei, fonts()).ok());
  // Any temporary file left behind would show up here as a third entry.
  EXPECT_EQ(entries(fonts()).size(), 2u);
  EXPECT_EQ(read_file(fonts() / "WenQuanYiMicroHei.ttf").size(), fs::file_size(kMicroHei));
}

TEST_F(Explode, NothingIsWrittenUnlessEveryFontCanBeRead) {
  const struct {
    std::vector<Font> fonts;
    const char* error;
  } cases[] = {
      {{font_named("First"), {{tag("head"), std::string(54, '\0')}}}, "Font did not have a name table."},
      {{font_named("First"), {{tag("name"), name_table({{1, "Family"}, {4, "Full"}})}}},
       "Name table missing postscript font."},
  };
  for (const auto& test : cases) {
    const auto written = explode(collection(build_collection(test.fonts)), fonts());
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().text(), test.error);
    EXPECT_EQ(written.error().find<support::IoError>()->kind, support::IoKind::InvalidData);
    // Fonts are read before the folder is created, so a failure leaves no folder.
    EXPECT_FALSE(fs::exists(fonts()));
  }
}

TEST_F(Explode, DamagedOrMissingCollectionsFail) {
  const std::string bytes = build_collection({font_named("First"), font_named("Second")});
  // Cut 6 falls in the collection header, cut 14 in the offset list, cut 30 past it, and the last
  // cut near the end of the data.
  for (const std::size_t cut : {std::size_t{6}, std::size_t{14}, std::size_t{30}, bytes.size() - 3}) {
    const auto written = explode(collection(bytes.substr(0, cut)), fonts());
    ASSERT_FALSE(written.ok()) << cut;
    EXPECT_EQ(written.error().find<support::IoError>()->kind, support::IoKind::UnexpectedEof) << cut;
  }
  EXPECT_FALSE(fs::exists(fonts()));
  const auto missing = explode(root_ / "missing.ttc", fonts());
  ASSERT_FALSE(missing.ok());
  // The missing file fails in open, and its errno is reported as NotFound.
  EXPECT_EQ(missing.error().find<support::IoError>()->kind, support::IoKind::NotFound);
}

TEST_F(Explode, NamesThatAreNoPlainFileNameAreNotWritten) {
  // "/tmp/x" checks the absolute-path case, since joining it onto the folder would replace the
  // folder entirely.
  for (const std::string& name : std::vector<std::string>{"../x", "..", ".", "", "a/b", "a\\b", std::string("A\0B", 3), "/tmp/x"}) {
    const auto written = explode(collection(build_collection({font_named(name), font_named("Kept")})), fonts());
    ASSERT_FALSE(written.ok()) << name;
    EXPECT_EQ(entries(fonts()), std::vector<std::string>{"Kept.ttf"}) << name;
    // Nothing was written next to the collection or above the fonts folder.
    EXPECT_EQ(entries(root_), (std::vector<std::string>{"collection.ttc", "sub"})) << name;
    EXPECT_EQ(entries(root_ / "sub"), std::vector<std::string>{"fonts"}) << name;
    // Removing the folder lets the next case start with no Kept.ttf.
    fs::remove_all(fonts());
  }
}

TEST_F(Explode, NameIsDecodedAsUtf8WithReplacements) {
  // Bytes that are no UTF-8 become U+FFFD in the file name.
  const auto written = explode(collection(build_collection({font_named("Caf\xc3\xa9\xff")})), fonts());
  ASSERT_TRUE(written.ok());
  // é stays as its two UTF-8 bytes; the lone 0xFF becomes EF BF BD.
  EXPECT_EQ(entries(fonts()), std::vector<std::string>{"Caf\xc3\xa9\xef\xbf\xbd.ttf"});
}

}  // namespace
}  // namespace ttc_explode
