/*
 * Tests how FontMap resolves font names. A name is looked up first in the request's TrueType map,
 * then as a .ttf file in the fonts folder, and otherwise returned unchanged. The tests also check
 * that font collections are split into that folder, that a collection which cannot be split is
 * logged and skipped, and that paths containing a NUL are dropped. The last test covers
 * initialize_fonts, which places the fonts folder under XDG_DATA_HOME.
 */
#include "pagemill/src/common/font_map.h"

#include <gtest/gtest.h>

#include "pagemill/tests/magick_fixtures.h"
#include "protocol/src/os_string.h"
#include "support/src/log.h"

namespace pagemill::common {
namespace {

namespace fs = std::filesystem;
using protocol::os_string_from_path;
using magick::testing::ScopedEnv;
using test_support::ScratchFolder;

const fs::path kMicroHei = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// Maps four PostScript font names to Liberation TrueType files, so the tests can check that these
// stay in place beside whatever else the request adds.
numbrell::InitializeFontsRequest standard_request() {
  numbrell::InitializeFontsRequest request;
  const fs::path liberation = "/usr/share/fonts/truetype/liberation";
  for (const auto& [name, file] : {std::pair{"Helvetica", "LiberationSans-Regular.ttf"},
                                   std::pair{"Helvetica-Bold", "LiberationSans-Bold.ttf"},
                                   std::pair{"Times-Roman", "LiberationSerif-Regular.ttf"},
                                   std::pair{"Courier", "LiberationMono-Regular.ttf"}})
    (*request.mutable_ttf_path())[name] = os_string_from_path(liberation / file);
  return request;
}

TEST(FontMap, LooksUpTheMapThenTheFontsFolderThenTheName) {
  const ScratchFolder folder;
  test_support::write_file(folder.path() / "Split-Font.ttf", "font");
  fs::create_directory(folder.path() / "Folder.ttf");
  const FontMap fonts = FontMap::create(standard_request(), folder.path());

  EXPECT_EQ(fonts.lookup("Helvetica-Bold"), "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf");
  // The map is matched exactly: a differently cased name falls through to the name itself.
  EXPECT_EQ(fonts.lookup("helvetica-bold"), "helvetica-bold");  // names are exact
  EXPECT_EQ(fonts.lookup("Split-Font"), folder.path() / "Split-Font.ttf");
  // A directory that happens to end in .ttf is not taken as a font file, so the bare name comes
  // back.
  EXPECT_EQ(fonts.lookup("Folder"), "Folder");
  EXPECT_EQ(fonts.lookup("Arial"), "Arial");
  // A default FontMap has neither a map nor a folder, so every name maps to itself.
  EXPECT_EQ(FontMap().lookup("Helvetica"), "Helvetica");
}

TEST(FontMap, SplitsCollectionsIntoTheFontsFolder) {
  const ScratchFolder folder;
  numbrell::InitializeFontsRequest request = standard_request();
  *request.add_ttc_path() = os_string_from_path(kMicroHei);
  // The fonts subfolder does not exist beforehand; splitting a collection creates it.
  const FontMap fonts = FontMap::create(request, folder.path() / "fonts");
  EXPECT_EQ(fonts.lookup("WenQuanYiMicroHeiMono"), folder.path() / "fonts" / "WenQuanYiMicroHeiMono.ttf");
  // Still only the four standard entries: the faces split from the collection are found through
  // the folder, not added to ttf_paths.
  EXPECT_EQ(fonts.ttf_paths.size(), 4u);
}

TEST(FontMap, CollectionThatCannotBeSplitIsLoggedOnceAndPassedOver) {
  const ScratchFolder folder;
  numbrell::InitializeFontsRequest request = standard_request();
  *request.add_ttc_path() = os_string_from_path(folder.path() / "missing.ttc");
  *request.add_ttc_path() = os_string_from_path(kMicroHei);
  support::LogCapture log;
  const FontMap fonts = FontMap::create(request, folder.path() / "fonts");

  const std::vector<std::string> errors = log.texts(support::LogLevel::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Failed to explode " + (folder.path() / "missing.ttc").string());
  for (const support::LogRecord& record : log.records()) EXPECT_EQ(record.target, "pagemill::magick::fontmap");
  EXPECT_EQ(fonts.lookup("Courier"), "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf");
  EXPECT_EQ(fonts.lookup("WenQuanYiMicroHei"), folder.path() / "fonts" / "WenQuanYiMicroHei.ttf");
}

TEST(FontMap, PathsHoldingANulCharacterAreLeftOut) {
  const ScratchFolder folder;
  numbrell::InitializeFontsRequest request = standard_request();
  numbrell::OsString with_nul = os_string_from_path(kMicroHei);
  // Appending a NUL character makes both the collection path and the Arial path unusable as file
  // names.
  with_nul.add_chars(0);
  *request.add_ttc_path() = with_nul;
  (*request.mutable_ttf_path())["Arial"] = with_nul;
  support::LogCapture log;
  const FontMap fonts = FontMap::create(request, folder.path() / "fonts");

  // The two bad paths produce one error record between them.
  EXPECT_EQ(log.texts(support::LogLevel::Error).size(), 1u);
  // No fonts folder is created, so no split was attempted for the bad collection.
  EXPECT_FALSE(fs::exists(folder.path() / "fonts"));
  EXPECT_EQ(fonts.lookup("Arial"), "Arial");
  EXPECT_EQ(fonts.lookup("Courier"), "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf");
}

TEST(FontMap, InitializeFontsUsesThePerUserFontsFolder) {
  const ScratchFolder data;
  const ScopedEnv xdg("XDG_DATA_HOME", data.path().string());
  // The per-user application folder under the redirected data home.
  const fs::path application = data.path() / "TarnwickSoftware" / "Numbrell";

  const FontMap plain = initialize_fonts(standard_request());
  EXPECT_EQ(plain.fonts_dir, application / "fonts");
  EXPECT_TRUE(fs::is_directory(application));
  // The application folder is created at once, but its fonts subfolder only appears once a
  // collection is split into it.
  EXPECT_FALSE(fs::exists(application / "fonts"));

  numbrell::InitializeFontsRequest request;
  *request.add_ttc_path() = os_string_from_path(kMicroHei);
  EXPECT_EQ(initialize_fonts(request).lookup("WenQuanYiMicroHei"), application / "fonts" / "WenQuanYiMicroHei.ttf");
}

}  // namespace
}  // namespace pagemill::common
