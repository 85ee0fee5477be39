// identify and page counts against the ImageMagick 6 that Debian installs.
#include <gtest/gtest.h>

#include "pagemill/src/magick/identify.h"
#include "pagemill/src/magick/image_pages.h"
#include "pagemill/tests/magick_fixtures.h"
#include "pagemill/tests/protocol_error.h"
#include "pagemillcore/src/answers/error.h"

namespace pagemill::magick {
namespace {

using testing::ScopedEnv;
using test_support::ScratchFolder;
namespace fs = std::filesystem;

// Each test here runs against the system ImageMagick. home_ points MAGICK_HOME at
// kSystemMagickHome for as long as the fixture lives, and folder_ is a scratch folder that holds
// the files each test writes.
class SystemMagick : public ::testing::Test {
 protected:
  std::filesystem::path file(const char* name) const { return folder_.path() / name; }

  void convert(std::vector<std::string> arguments) const {
    testing::run_tool(testing::kSystemMagickHome / "convert", std::move(arguments));
  }

  // Counts pages where a failure is expected, and returns the error code a client would be given
  // for it through protocol_error. If the count succeeds, the failed expectation is recorded and a
  // default ErrorCode is returned, so that no error is read from a result that holds none.
  numbrell::ErrorCode count_error(const std::filesystem::path& path) const {
    const auto count = count_image_pages(path);
    EXPECT_FALSE(count.ok());
    return count.ok() ? numbrell::ErrorCode{} : protocol_error(count.error()).error_code();
  }

  ScratchFolder folder_;
  ScopedEnv home_{"MAGICK_HOME", testing::kSystemMagickHome.string()};
};

TEST_F(SystemMagick, CountsTiffFramesAndJpegs) {
  // Writes one TIFF with three 200x300 frames (white, gray and black) at 300 dpi with LZW, so the
  // count should be 3. The JPEG holds a single image.
  convert({"-size", "200x300", "xc:white", "xc:gray", "xc:black", "-density", "300", "-compress", "LZW",
           file("three.tif").string()});
  convert({"-size", "200x300", "xc:white", file("one.jpg").string()});
  EXPECT_EQ(count_image_pages(file("three.tif")).value().count, 3u);
  EXPECT_EQ(count_image_pages(file("one.jpg")).value().count, 1u);

  const auto pages = identify_pages(file("three.tif"));
  ASSERT_TRUE(pages.ok());
  ASSERT_EQ(pages->size(), 3u);
  // The last frame (index 2) is checked field by field, so values must be read for each frame and
  // not only taken from the first.
  EXPECT_EQ(pages->at(2), (PageInfo{"LZW", 200, 300, 300, 300, 300.0f / 72.0f, 0, 16, ColourModel::Direct}));
}

TEST_F(SystemMagick, SixtyPageScanIsCountedWithoutDecodingUnderTheStockPolicy) {
  // A configuration folder of the user's own wins over ours: this one is empty, so
  // Debian's stock limits apply, which refuse to decode this scan in full.
  const ScratchFolder stock;
  ScopedEnv configure("MAGICK_CONFIGURE_PATH", stock.path().string());
  testing::write_group4_page(file("page.tif"), 2550, 3300, 300);
  // tiffcp takes its inputs before its output, so the vector holds the page path 60 times and then
  // the scan's path.
  std::vector<std::string> pages(60, file("page.tif").string());
  pages.push_back(file("scan.tif").string());
  testing::run_tool("/usr/bin/tiffcp", pages);

  // Success with all 60 pages under limits that refuse a full decode shows that identify_pages
  // gets these fields without decoding the pixels.
  const auto info = identify_pages(file("scan.tif"));
  ASSERT_TRUE(info.ok());
  ASSERT_EQ(info->size(), 60u);
  EXPECT_EQ(info->back(), (PageInfo{"Group4", 2550, 3300, 300, 300, 300.0f / 72.0f, 0, 1, ColourModel::Direct}));
}

TEST_F(SystemMagick, OrientationFromExifAndFromTheTiffTag) {
  // A row with a non-zero exif gets a JPEG that carries that EXIF orientation. A row with exif 0
  // gets a TIFF whose tag convert sets from orient, so those rows need a non-null orient. For
  // example, exif 6 gives 1 quarter turn, 8 gives 3 and 3 gives 2, while the TIFF tag TopLeft
  // gives 0.
  const struct {
    const char* name;
    int exif;
    const char* orient;
    int turns;
  } cases[] = {
      {"exif6.jpg", 6, nullptr, 1}, {"exif8.jpg", 8, nullptr, 3}, {"exif5.jpg", 5, nullptr, 1},
      {"exif3.jpg", 3, nullptr, 2}, {"tag6.tif", 0, "RightTop", 1}, {"tag5.tif", 0, "LeftTop", 1},
      {"tag1.tif", 0, "TopLeft", 0},
  };
  for (const auto& test : cases) {
    if (test.exif != 0)
      testing::write_jpeg_with_exif_orientation(file(test.name), test.exif);
    else
      convert({"-size", "20x30", "xc:white", "-orient", test.orient, file(test.name).string()});
    const auto pages = identify_pages(file(test.name));
    ASSERT_TRUE(pages.ok()) << test.name;
    EXPECT_EQ(pages->at(0).quarter_turns, test.turns) << test.name;
  }
}

// The SVG text named .jpg and the plain text named .tif must both be refused as UnknownFileFormat,
// whatever their extension. Only a file that is absent gives NotFound.
TEST_F(SystemMagick, WhatIsNoImageOfOursIsAnUnknownFormat) {
  // ImageMagick trusts content over names; our policy admits only TIFF and JPEG.
  test_support::write_file(file("drawing.jpg"),
                       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"/>");
  test_support::write_file(file("notes.tif"), "not an image");
  EXPECT_EQ(count_error(file("drawing.jpg")), numbrell::UnknownFileFormat);
  EXPECT_EQ(count_error(file("notes.tif")), numbrell::UnknownFileFormat);
  EXPECT_EQ(count_error(file("missing.tif")), numbrell::NotFound);
}

TEST_F(SystemMagick, AFailedIdentifyIsExplainedInImageMagicksWords) {
  // The explicit length of 26 keeps the embedded NUL; built from the literal alone, the string
  // would stop at it.
  test_support::write_file(file("notes.tif"), std::string("II*\0 but no more of a TIFF", 26));
  const auto count = count_image_pages(file("notes.tif"));
  ASSERT_FALSE(count.ok());
  const std::string prefix = "ImageMagick could not identify " + file("notes.tif").string() + ": ";
  // The first entry of the chain must start with the fixed prefix that names the file. It must
  // also run past the prefix, so ImageMagick's own message is carried.
  const std::string explained = count.error().chain().front();
  EXPECT_TRUE(explained.starts_with(prefix)) << explained;
  EXPECT_GT(explained.size(), prefix.size()) << "what identify said is part of the explanation";
}

TEST_F(SystemMagick, RelativeNamesAreNotReadAsFormatPrefixes) {
  const fs::path previous = fs::current_path();
  // Works in the scratch folder so the relative name "jpeg:two.tif" is a real file there.
  // ImageMagick could otherwise read that name as a format prefix plus the file two.tif.
  fs::current_path(folder_.path());
  convert({"-size", "20x30", "xc:white", "xc:black", "two.tif"});
  fs::rename("two.tif", "jpeg:two.tif");
  const auto count = count_image_pages("jpeg:two.tif");
  // The working folder is restored before any ASSERT can end the test early. A count of 2 (the two
  // TIFF frames) shows the whole name was taken as a path.
  fs::current_path(previous);
  ASSERT_TRUE(count.ok());
  EXPECT_EQ(count.value().count, 2u);
}

}  // namespace
}  // namespace pagemill::magick
