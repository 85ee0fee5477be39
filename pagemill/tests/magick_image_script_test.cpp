/*
 * Checks the ImageMagick script that stamps text on image frames, the parser for the sizes it
 * reads back, the note finder and the file copy beside them. Each stamped frame is read by index
 * inside parentheses, turned upright if needed, given a white ground and its text, then set back
 * to its colours, depth and compression. Frames without a stamp are read together without change.
 * After the write, the output is pinged so that read_back_sizes can parse one "W H" line per
 * frame. The undo note is set as a comment on the first page only, and find_undo_note reads it
 * back.
 */
#include "pagemill/src/magick/imagescript.h"

#include <gtest/gtest.h>

#include <regex>

#include "pagemill/src/common/imageundocopy.h"
#include "pagemill/src/magick/imageundo.h"
#include "pagemill/tests/magick_fixtures.h"
#include "platform/src/same_file.h"

namespace pagemill::magick {
namespace {

// Location is cast from a plain int so that tests can pass values outside the enum, such as 77 and
// -3.
numbrell::StampSpec spec_of(std::string text, int location, float size, float distance, bool dodge) {
  numbrell::StampSpec spec;
  spec.set_text(std::move(text));
  spec.set_location(static_cast<numbrell::Location>(location));
  spec.set_font_size_in_points(size);
  spec.set_distance_in_points(distance);
  spec.set_dodge(dodge);
  return spec;
}

// Both resolutions get the same value, the sixth value is resolution / 72 (300 dpi gives about
// 4.17), and a page counts as upright only with zero quarter turns.
PageInfo page_of(std::string compression, float width, float height, float resolution, std::uint8_t turns = 0) {
  PageInfo page{std::move(compression), width, height, resolution, resolution, resolution / 72.0f, turns};
  page.upright = turns == 0;
  return page;
}

// What lays a white ground under a stamp where a cell of its place is too dark.
std::string ground(const std::string& box, const std::string& place, const std::string& cells,
                   const std::string& colour_space = "") {
  return " ( +clone -crop " + box + place + " +repage -colorspace Gray -scale " + cells +
         "x4! -threshold 50% -scale 1x1! -threshold 99.9% -negate -scale " + box +
         "! -alpha copy -fill white -colorize 100" + colour_space + " ) -geometry " + place + " -composite";
}

// Spec i stamps frame i, so the third frame is read plainly. Sizes scale by dpi / 72: 12 pt at 300
// dpi gives -pointsize 50 and the 36 pt distance gives +150+150, while 10.5 pt at 200 dpi gives
// 29.166666 and 18 pt gives +50+50. Location 77 behaves like bottom centre. Percent signs are
// doubled in the comment, the text, -write and -ping, but not in the read paths.
TEST(ImageScript, ScriptStampsTheFirstFramesAndNotesTheCopyOnFrameZero) {
  google::protobuf::RepeatedPtrField<numbrell::StampSpec> specs;
  *specs.Add() = spec_of("ABC 100%", numbrell::BottomRight, 12, 36, false);
  *specs.Add() = spec_of("two", 77, 10.5f, 18, true);
  std::vector<PageInfo> frames = {page_of("LZW", 2550, 3300, 300), page_of("Group4", 1700, 2200, 200),
                                  page_of("None", 10, 10, 72)};
  // Only a frame that is not upright gets -auto-orient, while frame 1 gets just +repage.
  frames[0].upright = false;  // mirrored: turned by no quarter, but by -auto-orient
  const ImageStampJob job{"/scans/my scan%.tif", "/fonts/LiberationSans-Regular.ttf", "Helvetica",
                          "my scan%-abcdefghij.tif", "/scans/my scan%-0123456789.tif"};
  EXPECT_EQ(image_stamp_script(job, frames, specs),
            "-font \"/fonts/LiberationSans-Regular.ttf\" -fill black\n"
            "( \"/scans/my scan%.tif[0]\" -auto-orient +repage -fill black "
            " -set comment \"NumbrellUndo:my scan%%-abcdefghij.tif\" -pointsize 50 -gravity southeast" +
                ground("270x80", "+140+140", "13") +
                " -annotate +150+150 \"ABC 100%%\" -alpha remove -alpha off -compress LZW )\n"
                "( \"/scans/my scan%.tif[1]\" +repage -fill black  -gravity north -extent 1763x2281 "
                " -pointsize 29.166666 -gravity south" +
                ground("59x45", "+50+45", "5") +
                " -annotate +50+50 \"two\" -alpha off -compress Group4 )\n"
            "\"/scans/my scan%.tif[2]\"\n"
            " -write \"/scans/my scan%%-0123456789.tif\"\n"
            " -delete 0--1 -ping \"/scans/my scan%%-0123456789.tif\" -format \"%w %h\\\\n\" -identify");
  // A fourth unstamped frame joins the third in one range read, [2-3], rather than a second read.
  frames.push_back(page_of("None", 10, 10, 72));
  EXPECT_NE(image_stamp_script(job, frames, specs).find("\n\"/scans/my scan%.tif[2-3]\"\n"), std::string::npos)
      << "the frames without a stamp are read as they are, together";
}

// Frames with is_page false are skipped when stamps are handed out, so the only spec lands on
// frame 1, the first page. Unstamped pages 3, 4 and 6 are read as one list, and frames 0, 2 and 5
// are never read, so the output lacks them.
TEST(ImageScript, ThumbnailsAreNeitherStampedNorWrittenAndTheNoteGoesOnTheFirstPage) {
  google::protobuf::RepeatedPtrField<numbrell::StampSpec> specs;
  *specs.Add() = spec_of("P1", numbrell::BottomRight, 12, 0, false);
  PageInfo thumbnail = page_of("LZW", 30, 40, 10);
  thumbnail.is_page = false;
  const std::vector<PageInfo> frames = {thumbnail, page_of("LZW", 300, 400, 100), thumbnail,
                                        page_of("LZW", 300, 400, 100), page_of("LZW", 300, 400, 100), thumbnail,
                                        page_of("LZW", 300, 400, 100)};
  const ImageStampJob job{"TIFF:/dev/fd/3", "/f.ttf", "Helvetica", "s-0123456789.tif", "TIFF:/dev/fd/4"};
  const std::string script = image_stamp_script(job, frames, specs);
  EXPECT_NE(script.find("( \"TIFF:/dev/fd/3[1]\" +repage -fill black  -set comment"), std::string::npos) << script;
  EXPECT_NE(script.find(")\n\"TIFF:/dev/fd/3[3-4,6]\"\n -compress LZW -write"), std::string::npos) << script;
  // One size per page and none per thumbnail, so four sizes for seven frames.
  EXPECT_EQ(stamped_frame_sizes(frames, specs, "Helvetica"), (std::vector<FrameSize>(4, FrameSize{300, 400})));
}

// An image of one frame is drawn on directly, without a clone of its pixels.
TEST(ImageScript, EachFrameLeavesBlackInItsOwnColoursWithItsDepthAndCompression) {
  google::protobuf::RepeatedPtrField<numbrell::StampSpec> specs;
  *specs.Add() = spec_of("A", numbrell::BottomCenter, 12, 0, false);
  const ImageStampJob job{"TIFF:/dev/fd/3", "/f.ttf", "Helvetica", "s-0123456789.tif", "TIFF:/dev/fd/4"};
  // -depth is written only for 1 and 4, and depth 0 writes none. CMYK fills with white and keeps
  // no -alpha remove, while YCbCr is turned to sRGB before drawing.
  const struct {
    ColourModel colours;
    std::uint32_t depth;
    std::string fill, ground_colour_space, form;
  } cases[] = {
      {ColourModel::Direct, 1, " -fill black", "", " -alpha remove -alpha off -depth 1 -compress JPEG"},
      {ColourModel::Direct, 0, " -fill black", "", " -alpha remove -alpha off -compress JPEG"},
      {ColourModel::Direct, 4, " -fill black", "", " -alpha remove -alpha off -depth 4 -compress JPEG"},
      // The writer scales to 8 or 16 bits as setting the depth would.
      {ColourModel::Direct, 8, " -fill black", "", " -alpha remove -alpha off -compress JPEG"},
      {ColourModel::Direct, 16, " -fill black", "", " -alpha remove -alpha off -compress JPEG"},
      // The frame goes back to the colours it had, and black and white, without a new table.
      {ColourModel::Palette, 4,
       " ( +clone -unique-colors xc:black xc:white +append -write mpr:palette +delete ) +antialias -fill black", "",
       " -alpha remove -alpha off +dither -remap mpr:palette -type Palette -compress JPEG"},
      {ColourModel::Cmyk, 8, " -fill white", " -colorspace CMYK", " -alpha off -compress JPEG"},
      {ColourModel::YCbCr, 8, " -colorspace sRGB -fill black", "", " -alpha remove -alpha off -compress JPEG"},
      // Neutral a* and b* lie at half their range.
      {ColourModel::Lab, 8, " -fill rgb(0,50%,50%)", " -colorspace Lab",
       " -alpha remove -alpha off -compress JPEG"},
  };
  // With one frame the script opens with the bare input name, without [0] or parentheses, and the
  // frame's compression is repeated just before -write.
  for (const auto& c : cases) {
    PageInfo page = page_of("JPEG", 100, 100, 72);
    page.depth = c.depth;
    page.colours = c.colours;
    EXPECT_EQ(image_stamp_script(job, {page}, specs),
              "\"TIFF:/dev/fd/3\" -font \"/f.ttf\" -fill black\n"
              " +repage" + c.fill + "  -set comment \"NumbrellUndo:s-0123456789.tif\" -pointsize 12 -gravity south" +
                  ground("10x15", "+0+0", "2", c.ground_colour_space) + " -annotate +0+0 \"A\"" + c.form + "\n"
              " -compress JPEG -write \"TIFF:/dev/fd/4\"\n"
              " -delete 0--1 -ping \"TIFF:/dev/fd/4\" -format \"%w %h\\\\n\" -identify");
  }
}

// Each line must be exactly two unsigned numbers, one space and a newline. Empty output is an
// empty list, not nullopt. A missing final newline, another separator, extra blanks, a sign, a
// value too large for its field or any message line rejects the whole output.
TEST(ImageScript, ReadBackSizesAreTakenOnlyWhenEveryLineIsASize) {
  using Sizes = std::optional<std::vector<FrameSize>>;
  const struct {
    std::string output;
    Sizes sizes;
  } cases[] = {
      {"2550 3300\n", Sizes{{{2550, 3300}}}},
      {"1 2\n3 4\n", Sizes{{{1, 2}, {3, 4}}}},
      {"", Sizes{std::vector<FrameSize>{}}},
      {"1 2", std::nullopt},  // cut short
      {"1 2\n3", std::nullopt},
      {"1x2\n", std::nullopt},
      {" 1 2\n", std::nullopt},
      {"1 2 \n", std::nullopt},
      {"-1 2\n", std::nullopt},
      {"1 99999999999\n", std::nullopt},
      {"convert: unknown image property\n", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(read_back_sizes(c.output), c.sizes) << c.output;
}

// Laying the drawn frame on white is a pass over every pixel, needed only where a pixel
// may be transparent: never in a JPEG file, a fax-compressed frame, or a TIFF frame whose
// header shows it opaque.
TEST(ImageScript, OnlyAFrameThatMayBeTransparentIsLaidOnWhite) {
  // The job's sixth field is the file format. A JPEG file skips -alpha remove whatever
  // known_opaque says, while a JPEG-compressed TIFF frame still needs it unless its header shows
  // it opaque. A 1-bit LZW frame not known opaque gets it too, and Group4 and Fax frames never do.
  google::protobuf::RepeatedPtrField<numbrell::StampSpec> specs;
  *specs.Add() = spec_of("A", numbrell::BottomCenter, 12, 0, false);
  const struct {
    ImageFormat format;
    std::string compression;
    std::uint32_t depth;
    bool known_opaque;
    std::string form;
  } cases[] = {
      {ImageFormat::Jpeg, "JPEG", 8, false, " -alpha off -compress JPEG"},
      {ImageFormat::Tiff, "JPEG", 8, false, " -alpha remove -alpha off -compress JPEG"},
      {ImageFormat::Tiff, "JPEG", 8, true, " -alpha off -compress JPEG"},
      {ImageFormat::Tiff, "LZW", 1, false, " -alpha remove -alpha off -depth 1 -compress LZW"},
      {ImageFormat::Tiff, "LZW", 8, true, " -alpha off -compress LZW"},
      {ImageFormat::Tiff, "Group4", 1, false, " -alpha off -depth 1 -compress Group4"},
      {ImageFormat::Tiff, "Fax", 1, false, " -alpha off -depth 1 -compress Fax"},
  };
  for (const auto& c : cases) {
    const ImageStampJob job{"IN", "/f.ttf", "Helvetica", "s-0123456789.tif", "OUT", c.format};
    PageInfo page = page_of(c.compression, 100, 100, 72);
    page.depth = c.depth;
    page.known_opaque = c.known_opaque;
    const std::string script = image_stamp_script(job, {page}, specs);
    EXPECT_NE(script.find("\"A\"" + c.form + "\n"), std::string::npos) << script;
  }
}

// The text is appended in double quotes with quote and backslash escaped and CR and LF written as
// \r and \n. Percent signs are doubled only when double_percent is set. UTF-8 bytes pass
// unchanged, and empty text gives "".
TEST(ImageScript, ScriptStringsEscapeForTheScriptReader) {
  struct Case {
    std::string text;
    bool double_percent;
    std::string written;
  };
  for (const Case& c : {Case{"50% \"a\" \\ b\r\nc", true, "\"50%% \\\"a\\\" \\\\ b\\r\\nc\""},
                        Case{"50%", false, "\"50%\""}, Case{"", true, "\"\""},
                        Case{"\xc3\xa9t\xc3\xa9", true, "\"\xc3\xa9t\xc3\xa9\""}}) {
    std::string script;
    write_script_string(script, c.text, c.double_percent);
    EXPECT_EQ(script, c.written) << c.text;
  }
}

// Only a leading @ is escaped, so "a@b" stays as it is, and each backslash is doubled so "\n"
// reaches -annotate as two characters, not a line break.
TEST(ImageScript, TextReachesImageMagickLiterally) {
  EXPECT_EQ(magick_literal_text("@/etc/passwd"), "\\@/etc/passwd");
  EXPECT_EQ(magick_literal_text("a@b \\n"), "a@b \\\\n");
  EXPECT_EQ(magick_literal_text("plain"), "plain");
}

TEST(ImageScript, DodgeExtent) {
  struct Case {
    std::string font;
    numbrell::StampSpec spec;
    PageInfo page;
    std::string written;
  };
  const PageInfo upright{"None", 200, 100, 72, 144, 2, 0};
  const PageInfo turned{"None", 100, 200, 144, 72, 1, 1};
  // The upright 200x100 frame grows by 42 each way to 242x142. The turned frame expects the same
  // extent, with gravity south for TopLeft. Courier's four lines at 12 pt are 48 pt, times 2
  // pixels per point gives 96, so 296x196. Location -3 matches BottomCenter.
  for (const Case& c : {
           // band (10 + 11) points at 144 dpi = 42; width grows by 42 x 2 x 0.5
           Case{"Helvetica", spec_of("A", numbrell::BottomCenter, 10, 10, true), upright,
                " -gravity north -extent 242x142 "},
           // the same frame as it stands after its quarter turn
           Case{"Helvetica", spec_of("A", numbrell::TopLeft, 10, 10, true), turned,
                " -gravity south -extent 242x142 "},
           // Courier lines are 1.2 x the size; CR LF, CR and LF are three breaks
           Case{"Courier-Bold", spec_of("a\r\nb\rc\nd", numbrell::TopRight, 10, 0, true), upright,
                " -gravity south -extent 296x196 "},
           Case{"Helvetica", spec_of("A", -3, 10, 10, true), upright, " -gravity north -extent 242x142 "},
       }) {
    std::string script;
    write_dodge_extent(script, c.font, c.spec, c.page);
    EXPECT_EQ(script, c.written) << c.spec.text();
  }
}

// A std::regex run on each '\n'-split line is the reference, and the first matching line wins.
// Greedy (.*) makes the stem run to the last hyphen that fits: "a.b-c.d-e.f" gives stem "a.b-c.d"
// and extension ".f", and "x NumbrellUndo:y-z" gives stem "x NumbrellUndo:y".
TEST(ImageUndoNote, FindsTheNoteAsThePatternDoes) {
  const std::regex pattern(R"(NumbrellUndo:((.*)-[^.\r\n]+(\.[^\r\n]*)?))");
  for (const std::string comments :
       {"NumbrellUndo:scan-abcdefghij.tif\n\n", "\nNumbrellUndo:a-b-c-k3j4h5g6f7.jpg\n",
        "x NumbrellUndo:scan-abcdefghij\n", "NumbrellUndo:scan-.tif\nNumbrellUndo:b-1.x.y\n",
        "NumbrellUndo:a.b-c.d-e.f\n", "NumbrellUndo:x NumbrellUndo:y-z\n", "NumbrellUndo:-q\n", "none\n",
        "NumbrellUndo:a-\rb-c\n", ""}) {
    const std::optional<UndoNote> found = find_undo_note(comments);
    std::smatch match;
    std::optional<UndoNote> expected;
    for (std::size_t start = 0; start < comments.size();) {
      // find returns npos on the last line, and min clamps it to the size so substr ends there.
      const std::size_t end = std::min(comments.find('\n', start), comments.size());
      const std::string line = comments.substr(start, end - start);
      if (std::regex_search(line, match, pattern)) {
        expected = UndoNote{match[1], match[2], match[3]};
        break;
      }
      start = end + 1;
    }
    ASSERT_EQ(found.has_value(), expected.has_value()) << comments;
    if (!found) continue;
    EXPECT_EQ(found->copy_name, expected->copy_name) << comments;
    EXPECT_EQ(found->stem, expected->stem) << comments;
    EXPECT_EQ(found->extension, expected->extension) << comments;
  }
}

// Every hyphen is followed by '.', so no note exists among the million characters. The test
// expects that answer without retrying each hyphen against the rest of the line.
TEST(ImageUndoNote, LongCraftedCommentsAreReadInLinearTime) {
  std::string comment = "NumbrellUndo:";
  for (int i = 0; i < 500'000; ++i) comment += "-.";
  EXPECT_FALSE(find_undo_note(comment).has_value());
}

// The other hard link keeps "old", so the target is replaced rather than written through. Exactly
// three entries remain, so no temporary file is left behind.
TEST(ImageUndoCopy, CopyOverATargetReplacesItWithoutTouchingItsOtherLinks) {
  const test_support::ScratchFolder folder;
  const std::filesystem::path source = folder.path() / "source";
  const std::filesystem::path target = folder.path() / "target";
  const std::filesystem::path other_link = folder.path() / "other";
  test_support::write_file(source, "new");
  test_support::write_file(target, "old");
  std::filesystem::create_hard_link(target, other_link);

  ASSERT_TRUE(common::link_or_copy_file(source, target).ok());
  EXPECT_EQ(test_support::read_file(target), "new");
  EXPECT_EQ(test_support::read_file(other_link), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 3);
}

// The source is followed through its symbolic link: the copy is a regular file and the same file
// as the real one. A missing source fails and leaves no target.
TEST(ImageUndoCopy, LinksWhereItCanAndFollowsSymbolicLinks) {
  const test_support::ScratchFolder folder;
  const std::filesystem::path real = folder.path() / "real.tif";
  const std::filesystem::path alias = folder.path() / "alias.tif";
  test_support::write_file(real, "image");
  std::filesystem::create_symlink(real, alias);
  ASSERT_TRUE(common::link_or_copy_file(alias, folder.path() / "copy.tif").ok());
  EXPECT_FALSE(std::filesystem::is_symlink(folder.path() / "copy.tif"));
  EXPECT_TRUE(platform::same_file(real, folder.path() / "copy.tif").value());
  EXPECT_FALSE(common::link_or_copy_file(folder.path() / "missing", folder.path() / "x").ok());
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "x"));
}

}  // namespace
}  // namespace pagemill::magick
