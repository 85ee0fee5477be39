/*
 * Tests parse_identify_output, which turns identify's one line per frame into PageInfo records.
 * Each line holds compression, width, height, x and y resolution, depth, colour word, EXIF
 * orientation, ImageMagick orientation, unit and subfile type. The tests cover how unlikely
 * resolutions and page heights are corrected, which frames count as pages, how orientation becomes
 * quarter turns, and which malformed lines give which error code. The FakeMagick tests run
 * run_magick and count_image_pages against FakeMagickHome. They check the exact identify command
 * line, how the fake's exit status and output map to errors, and the message given when
 * ImageMagick cannot be found.
 */
#include "pagemill/src/magick/identify.h"
#include "pagemill/src/magick/image_pages.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>

#include "pagemill/src/magick/runner.h"
#include "pagemill/tests/magick_fixtures.h"
#include "pagemill/tests/protocol_error.h"
#include "pagemillcore/src/answers/error.h"
#include "support/src/log.h"

namespace pagemill::magick {
namespace {

using testing::FakeMagickHome;
using testing::ScopedEnv;

// Converts the internal error chain to its protocol error and keeps only the code, which is what
// most cases compare.
numbrell::ErrorCode code_of(support::ErrorChain error) {
  return protocol_error(std::move(error)).error_code();
}

TEST(IdentifyOutput, FramesAsReadAndAnUnbelievableHeight) {
  support::LogCapture log;
  const auto pages = parse_identify_output(
      "LZW 2550 3300 300 300 8 min-is-black  TopLeft\n"
      "None 2550 3300 72 72 8 RGB  Undefined\n"
      "Group4 +10 20.5 1e2 100\n");
  ASSERT_TRUE(pages.ok());
  ASSERT_EQ(pages->size(), 3u);

  const PageInfo& letter = pages.value()[0];
  // Gives 300 / 72 pixels per point and no quarter turns; "min-is-black" counts as a Direct colour
  // model.
  EXPECT_EQ(letter, (PageInfo{"LZW", 2550, 3300, 300, 300, 300.0f / 72.0f, 0, 8, ColourModel::Direct}));

  // Reported at 72 ppi the page would be 45.8 inches tall: taken as a letter page.
  const PageInfo& tall = pages.value()[1];
  EXPECT_EQ(tall.compression, "None");
  EXPECT_NEAR(tall.x_resolution, 300, 1e-3);
  EXPECT_NEAR(tall.y_resolution, 300, 1e-3);
  EXPECT_NEAR(tall.pixels_per_point, 4.16667, 1e-4);
  // 3300 rows at 72 ppi claim 45.83 inches, so the height is taken as 11 inches and the resolution
  // becomes 3300 / 11 = 300.
  EXPECT_FLOAT_EQ(tall.height / tall.y_resolution, 11.0f);
  ASSERT_EQ(log.records().size(), 1u);
  EXPECT_EQ(log.records()[0].level, support::LogLevel::Trace);
  EXPECT_EQ(log.records()[0].target, "pagemill::magick");
  EXPECT_EQ(log.records()[0].text, "Page claimed to be 45.833332 inches tall; taking it as 11.");

  // A line with only the first five fields is enough: "+10" reads as 10 and "1e2" as 100, and the
  // missing fields keep their defaults.
  EXPECT_EQ(pages.value()[2], (PageInfo{"Group4", 10, 20.5, 100, 100, 100.0f / 72.0f, 0}));
  // Empty output is no error but a list of no frames.
  EXPECT_TRUE(parse_identify_output("").value().empty());
}

// Every paper a document is printed on keeps its resolution, and with it the stamp's
// asked size; past the tallest paper the height taken falls to a letter page's without a
// jump, so that the stamp grows with every row a frame gains.
TEST(IdentifyOutput, ResolutionIsBelievedUpToTheTallestPaper) {
  const struct {
    // Each case lists rows, the claimed resolution and the height in inches that is believed. For
    // example, 5100 rows at 300 ppi (17 inches) are kept, 1836 rows at 72 ppi (25.5 inches) are
    // taken as 14, and 2448 rows at 72 ppi (34 inches) are taken as 11.
    float rows, resolution, inches;
  } cases[] = {
      {3300, 300, 11.0f},   {3303, 300, 11.01f},    {3508, 300, 11.693333f}, {4200, 300, 14.0f},
      {4677, 400, 11.6925f}, {5100, 300, 17.0f},    {1836, 72, 14.0f}, {2448, 72, 11.0f},
      {3300, 72, 11.0f},
  };
  for (const auto& test : cases) {
    const auto pages = parse_identify_output(fmt::format("LZW 2550 {} {} {} 8 RGB\n", test.rows, test.resolution,
                                                         test.resolution));
    ASSERT_TRUE(pages.ok()) << test.rows;
    const PageInfo& page = pages->at(0);
    EXPECT_NEAR(page.height / page.y_resolution, test.inches, 1e-3) << test.rows << " rows";
    // The resolution behind the stamp size always follows the corrected height: y_resolution / 72.
    EXPECT_FLOAT_EQ(page.pixels_per_point, page.y_resolution / 72.0f) << test.rows << " rows";
  }
  // Starts at 1.0 because 1000 rows at 72 ppi (about 13.9 inches) are believed, giving 72 / 72
  // pixels per point.
  float previous = 1.0f;  // 1000 rows at 72 pixels per inch are believed
  for (float rows = 1000; rows <= 4000; rows += 1) {
    const float inches = believed_height_inches(rows / 72.0f);
    const float pixels_per_point = rows / inches / 72.0f;
    // Walking one row at a time, pixels per point must never fall and must never rise by 0.01 or
    // more at a single step.
    ASSERT_GE(pixels_per_point, previous) << rows << " rows at 72 pixels per inch";
    ASSERT_LT(pixels_per_point - previous, 0.01f) << rows << " rows at 72 pixels per inch";
    previous = pixels_per_point;
  }
}

TEST(IdentifyOutput, ResolutionsOutsideWhatDocumentsUseCountAs300) {
  const struct {
    const char* resolutions;
    float x, y;
  } cases[] = {
      {"1 1", 300, 300},         {"10000 10000", 300, 300}, {"0 0", 300, 300},
      {"50 2400", 50, 2400},     {"9.9 2401", 300, 300},   {"600 72", 600, 72},
      // Faxes and small pictures are drawn at low resolutions, which are their own.
      {"12 30", 12, 30},         {"40 49.9", 40, 49.9f},
  };
  for (const auto& test : cases) {
    const auto pages = parse_identify_output(std::string("JPEG 300 300 ") + test.resolutions + " 8 sRGB\n");
    ASSERT_TRUE(pages.ok()) << test.resolutions;
    EXPECT_EQ(pages->at(0).x_resolution, test.x) << test.resolutions;
    EXPECT_EQ(pages->at(0).y_resolution, test.y) << test.resolutions;
    // pixels_per_point is taken from the corrected y resolution, not from the one identify
    // reported.
    EXPECT_EQ(pages->at(0).pixels_per_point, test.y / 72.0f) << test.resolutions;
  }
}

TEST(IdentifyOutput, ResolutionsPerCentimetreAreTakenPerInch) {
  const struct {
    const char* tail;
    float resolution;
  } cases[] = {
      {" unit:PixelsPerCentimeter", 300.0f}, {" unit:PixelsPerInch", 118.11f}, {" unit:Undefined", 118.11f},
      {"", 118.11f}, {" 6 RightTop unit:PixelsPerCentimeter subfile:", 300.0f},
  };
  for (const auto& test : cases) {
    const auto pages = parse_identify_output(std::string("JPEG 300 300 118.11 118.11 8 sRGB") + test.tail + "\n");
    ASSERT_TRUE(pages.ok()) << test.tail;
    EXPECT_NEAR(pages->at(0).x_resolution, test.resolution, 0.01) << test.tail;
    EXPECT_NEAR(pages->at(0).y_resolution, test.resolution, 0.01) << test.tail;
  }
}

TEST(IdentifyOutput, ThumbnailsAndMasksAreNoPages) {
  const auto frames = parse_identify_output(
      "LZW 300 400 100 100 8 min-is-black  TopLeft unit:PixelsPerInch subfile:\n"
      "LZW 30 40 10 10 8 min-is-black  TopLeft unit:PixelsPerInch subfile:REDUCEDIMAGE\n"
      "LZW 300 400 100 100 8 min-is-black  TopLeft unit:PixelsPerInch subfile:PAGE\n"
      "LZW 300 400 100 100 1 min-is-black  TopLeft unit:PixelsPerInch subfile:MASK\n"
      "LZW 300 400 100 100 8 min-is-black\n");
  ASSERT_TRUE(frames.ok());
  std::vector<bool> pages;
  for (const PageInfo& frame : frames.value()) pages.push_back(frame.is_page);
  // An empty subfile type, PAGE, or no subfile field at all marks a page; REDUCEDIMAGE and MASK do
  // not.
  EXPECT_EQ(pages, (std::vector<bool>{true, false, true, false, true}));
  // page_frames gives the indices of the page frames within all frames.
  EXPECT_EQ(page_frames(frames.value()), (std::vector<std::size_t>{0, 2, 4}));
}

TEST(IdentifyOutput, DepthAndColourModelFromTheHeader) {
  const struct {
    const char* fields;
    std::uint32_t depth;
    ColourModel colours;
  } cases[] = {
      {"1 min-is-white", 1, ColourModel::Direct}, {"8 min-is-black", 8, ColourModel::Direct},
      {"16 RGB", 16, ColourModel::Direct},        {"4 palette", 4, ColourModel::Palette},
      {"8 separated", 8, ColourModel::Cmyk},      {"8 CMYK", 8, ColourModel::Cmyk},
      {"8 sRGB", 8, ColourModel::Direct},         {"", 0, ColourModel::Direct},
      {"8 YCBCR", 8, ColourModel::YCbCr},         {"8 CIELAB", 8, ColourModel::Lab},
      {"8 ICCLAB", 8, ColourModel::Lab},
  };
  for (const auto& test : cases) {
    const auto pages = parse_identify_output(std::string("LZW 10 10 300 300 ") + test.fields + "\n");
    ASSERT_TRUE(pages.ok()) << test.fields;
    EXPECT_EQ(pages->at(0).depth, test.depth) << test.fields;
    EXPECT_EQ(pages->at(0).colours, test.colours) << test.fields;
  }
}

// A frame that -auto-orient leaves as it is (no orientation, or the upright one) is
// not given to it; a mirrored one is, though it turns by no quarter.
TEST(IdentifyOutput, QuarterTurnsFromExifOrImageMagicksOrientation) {
  const struct {
    const char* tail;
    int turns;
    bool upright;
  } cases[] = {
      {"", 0, true},           {" 1 TopLeft", 0, true},       {" 2 TopRight", 0, false},
      {" 3 BottomRight", 2, false}, {" 4 BottomLeft", 0, false}, {" 5 LeftTop", 1, false},
      {" 6 RightTop", 1, false}, {" 7 RightBottom", 3, false}, {" 8 LeftBottom", 3, false},
      {" 6", 1, false},        {" 8", 3, false},              {" x", 0, true},
      {" 9", 0, true},
      // A TIFF's Orientation tag shows only in ImageMagick's orientation.
      {"  RightTop", 1, false}, {"  LeftTop", 1, false}, {"  BottomRight", 2, false}, {"  Undefined", 0, true},
      {" 6 Undefined", 1, false}, {"  TopLeft", 0, true},
  };
  for (const auto& test : cases) {
    const auto pages = parse_identify_output(std::string("JPEG 200 300 300 300 8 sRGB") + test.tail + "\n");
    ASSERT_TRUE(pages.ok()) << test.tail;
    EXPECT_EQ(pages->at(0).quarter_turns, test.turns) << test.tail;
    EXPECT_EQ(pages->at(0).upright, test.upright) << test.tail;
  }
}

TEST(IdentifyOutput, ShortLinesAreCorruptAndBadNumbersInternal) {
  // Too few fields make a line Corrupt, and so does a blank line after valid ones.
  EXPECT_EQ(code_of(parse_identify_output("LZW 10\n").error()), numbrell::Corrupt);
  EXPECT_EQ(code_of(parse_identify_output("LZW 1 1 1 1\n\n").error()), numbrell::Corrupt);
  // Lines with a malformed number are Internal, and the message names the bad float literal. The
  // cases are an incomplete exponent, "--" and a hex prefix; the lines need no trailing newline.
  for (const char* line : {"LZW x 1 1 1", "LZW 1 1 1 1e", "LZW 1 -- 1 1", "LZW 1 1 0x1 1"}) {
    const auto pages = parse_identify_output(line);
    ASSERT_FALSE(pages.ok()) << line;
    const numbrell::Error error = protocol_error(pages.error());
    EXPECT_EQ(error.error_code(), numbrell::Internal) << line;
    EXPECT_NE(error.notes().at("message").find("invalid float literal"), std::string::npos);
  }
}

TEST(FakeMagick, ReceivesTheIdentifyArgumentsAsTheyStand) {
  const FakeMagickHome home({"magick"});
  // Clearing the fixed output makes the fake echo its arguments instead.
  ScopedEnv output("NUMBRELL_FAKE_MAGICK_OUTPUT", std::nullopt);
  // The fake's echo is no identify output; what matters is the command line it saw.
  for (const ImageFormat format : {ImageFormat::Tiff, ImageFormat::Jpeg}) {
    const auto result = run_magick({"identify", "-format", identify_format(format), magick_fd_name(format, kImageFd)},
                                   MagickTimeLimits{}.identify);
    ASSERT_TRUE(result.ok());
    const bool tiff = format == ImageFormat::Tiff;
    // TIFF adds the photometric and subfile fields where JPEG uses the colour space, and each
    // names the image as a format-prefixed /dev/fd/3. The "\\n" reaches identify as a backslash
    // followed by n.
    EXPECT_EQ(testing::fake_arguments(result->output),
              (std::vector<std::string>{"identify", "-format",
                                        std::string("%C %w %h %x %y %z ") +
                                            (tiff ? "%[tiff:photometric]" : "%[colorspace]") +
                                            " %[EXIF:Orientation] %[orientation] unit:%U" +
                                            (tiff ? " subfile:%[tiff:subfiletype]" : "") + "\\n",
                                        tiff ? "TIFF:/dev/fd/3" : "JPEG:/dev/fd/3"}));
  }
}

// A file that reads as a TIFF to the server, which ImageMagick's fake never opens.
class TiffHead {
 public:
  // Only these four bytes are written, which is all count_image_pages needs to treat the file as a
  // TIFF.
  TiffHead() { test_support::write_file(path(), std::string("II*\0", 4)); }
  std::filesystem::path path() const { return folder_.path() / "scan.tif"; }

 private:
  test_support::ScratchFolder folder_;
};

TEST(FakeMagick, ExitStatusAndOutputDecideTheError) {
  const FakeMagickHome home({"magick"});
  const TiffHead scan;
  const struct {
    const char* exit_code;
    const char* output;
    numbrell::ErrorCode code;
  } cases[] = {
      {"1", "", numbrell::UnknownFileFormat},
      {"0", "LZW 10\n", numbrell::Corrupt},
      {"0", "LZW x 1 1 1\n", numbrell::Internal},
  };
  for (const auto& test : cases) {
    ScopedEnv exit_code("NUMBRELL_FAKE_MAGICK_EXIT", test.exit_code);
    ScopedEnv output("NUMBRELL_FAKE_MAGICK_OUTPUT", test.output);
    const auto count = count_image_pages(scan.path());
    ASSERT_FALSE(count.ok()) << test.output;
    EXPECT_EQ(code_of(count.error()), test.code) << test.output;
  }
  // The loop's exit-status variable has been restored by now, so the fake exits with 0 and its two
  // lines count as two pages.
  ScopedEnv output("NUMBRELL_FAKE_MAGICK_OUTPUT", "LZW 1 1 1 1\nLZW 1 1 1 1\n");
  EXPECT_EQ(count_image_pages(scan.path()).value().count, 2u);
}

TEST(FakeMagick, MissingImageMagickIsAnInternalErrorNamingTheCause) {
  const TiffHead scan;
  {
    // Kept in its own scope so that MAGICK_HOME is restored before FakeMagickHome sets it.
    ScopedEnv home("MAGICK_HOME", std::nullopt);
    const auto count = count_image_pages(scan.path());
    ASSERT_FALSE(count.ok());
    const numbrell::Error error = protocol_error(count.error());
    EXPECT_EQ(error.error_code(), numbrell::Internal);
    EXPECT_EQ(error.notes().at("message"),
              "Set the environment variable MAGICK_HOME to your local ImageMagick home directory.\r\n");
  }
  const FakeMagickHome empty({});
  const auto count = count_image_pages(scan.path());
  ASSERT_FALSE(count.ok());
  const numbrell::Error error = protocol_error(count.error());
  EXPECT_EQ(error.error_code(), numbrell::Internal);
  // A MAGICK_HOME that holds no programs gives a message naming that folder.
  EXPECT_NE(error.notes().at("message").find(empty.path().string()), std::string::npos);
}

}  // namespace
}  // namespace pagemill::magick
