// Stamping, saving and undoing images against the ImageMagick 6 that Debian installs.
#include <gtest/gtest.h>

#include "pagemill/src/magick/imagesave.h"
#include "pagemill/src/magick/imagestamp.h"
#include "pagemill/src/magick/imageundo.h"
#include "pagemill/src/server/dispatch.h"
#include "pagemill/tests/magick_image_fixtures.h"
#include "pagemill/tests/protocol_error.h"
#include "pagemillcore/src/answers/error.h"
#include "protocol/src/os_string.h"

namespace pagemill::magick {
namespace {

namespace fs = std::filesystem;
using testing::ImageScratch;
using testing::StampOf;
using testing::convert;
using testing::differing_pixels;
using testing::identify_format;
using test_support::read_file;
using testing::stamp_request;

// Each test gets a fresh fixture, and so a fresh ImageScratch holding its image, temporary and
// undo folders.
class ImageRoundTrip : public ::testing::Test {
 protected:
  // Stamps with the Liberation fonts. On failure it records a non-fatal failure and returns an
  // empty Stamped, so the test goes on to its own checks.
  common::Stamped stamp(const fs::path& image, const std::vector<StampOf>& stamps,
                        const std::string& font = "Helvetica") const {
    auto stamped = stamp_image(stamp_request(image, stamps, font), ImageScratch::liberation_fonts());
    EXPECT_TRUE(stamped.ok()) << (stamped.ok() ? "" : stamped.error().text());
    return stamped.ok() ? std::move(stamped).value() : common::Stamped{};
  }

  // std::get throws bad_variant_access if the pending result holds anything other than an image.
  static const common::PendingSave::Image& image_of(const common::Stamped& stamped) {
    return std::get<common::PendingSave::Image>(stamped.pending.result);
  }

  // Leaves the Image inside stamped moved-from. Tests therefore call stamped_path, which reads
  // image.stamped, before this.
  static common::PendingSave::Image take_image(common::Stamped& stamped) {
    return std::move(std::get<common::PendingSave::Image>(stamped.pending.result));
  }

  // Expects undo to fail and returns its error code. If undo unexpectedly succeeds, it returns a
  // default ErrorCode, which then fails the caller's comparison.
  static numbrell::ErrorCode undo_error(const fs::path& image) {
    const auto undone = undo_image(image);
    EXPECT_FALSE(undone.ok());
    return undone.ok() ? numbrell::ErrorCode{} : protocol_error(undone).error_code();
  }

  // Without the claims that a pending stamp's server holds on its copy.
  std::vector<fs::path> undo_copies() const {
    // A missing undo folder gives no copies; ".claim" entries are skipped.
    std::vector<fs::path> copies;
    if (fs::exists(scratch_.undo_folder()))
      for (const fs::directory_entry& entry : fs::directory_iterator(scratch_.undo_folder()))
        if (entry.path().extension() != ".claim") copies.push_back(entry.path());
    return copies;
  }

  // The pending stamped copy, which has no name, as a file that other programs read.
  fs::path stamped_path(const common::Stamped& stamped) const {
    const common::PendingSave::Image& image = image_of(stamped);
    // The file goes one level above the temporary folder, so temp_files() does not count it. Every
    // call writes over the same file with the pending copy's current bytes.
    const fs::path file = scratch_.temp_folder().parent_path() / ("stamped" + image.original.extension().string());
    test_support::write_file(file, read_file(image.stamped.path()));
    return file;
  }

  // What the temporary folder holds: never a script, nor the stamped copy, which lies
  // beside its image.
  std::size_t temp_files() const {
    // Counts every entry, files and folders alike, directly in the temporary folder.
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(scratch_.temp_folder()), fs::directory_iterator()));
  }

  ImageScratch scratch_;
};

TEST_F(ImageRoundTrip, ThreeFramesTwoStampsKeepEachCompressionAndUndoInPlace) {
  const fs::path scan = scratch_.file("scan.tif");
  testing::write_three_frame_tiff(scan);
  const std::string original = read_file(scan);

  // Two stamps over three frames: the first at the default place, the second at the top right. The
  // third frame gets none.
  common::Stamped stamped = stamp(scan, {{"ABC0001"}, {"ABC0002", numbrell::TopRight}});
  EXPECT_EQ(stamped.response.page_count(), 3u);
  EXPECT_EQ(stamped.response.page_stamped_count(), 2u);
  EXPECT_EQ(stamped.response.page_renamed_count(), 0u);
  const fs::path output = stamped_path(stamped);
  EXPECT_EQ(read_file(scan), original) << "the image itself is not touched";

  // tiffinfo lists each frame's directory, so each frame's compression scheme (LZW, none, CCITT
  // Group 4) must appear in the stamped copy.
  const std::string info = testing::run_tool("/usr/bin/tiffinfo", {output.string()});
  EXPECT_NE(info.find("LZW"), std::string::npos);
  EXPECT_NE(info.find("Compression Scheme: None"), std::string::npos);
  EXPECT_NE(info.find("CCITT Group 4"), std::string::npos);
  // Counts "Samples/Pixel: 1" once per frame. Three hits and no "Extra Samples" mean that no frame
  // gained an alpha or colour channel from the stamp.
  std::size_t one_sample = 0;
  for (std::size_t at = info.find("Samples/Pixel: 1"); at != std::string::npos;
       at = info.find("Samples/Pixel: 1", at + 1))
    ++one_sample;
  EXPECT_EQ(one_sample, 3u);
  EXPECT_EQ(info.find("Extra Samples"), std::string::npos);
  EXPECT_EQ(identify_format("%C\n", output), "LZW\nNone\nGroup4\n");

  const std::vector<fs::path> copies = undo_copies();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(read_file(copies.front()), original);
  // An undo copy is named after the image's stem, a hyphen, ten characters and its extension. That
  // gives the same length as "scan-0123456789.tif", which is 19 characters.
  EXPECT_TRUE(copies.front().filename().string().starts_with("scan-"));
  EXPECT_EQ(copies.front().filename().string().size(), std::string("scan-0123456789.tif").size());
  // Only frame 0's comment carries the note naming the undo copy; frames 1 and 2 print empty
  // comments.
  EXPECT_EQ(identify_format("%c\n", output), "NumbrellUndo:" + copies.front().filename().string() + "\n\n\n");

  // The stamp at the bottom of frame 0 and the top of frame 1 change nothing elsewhere;
  // frame 2 is copied as it was.
  EXPECT_GT(differing_pixels(scan.string() + "[0]", output.string() + "[0]"), 0);
  // The top 340 rows of frame 0 are unchanged, so its stamp lies in the rows below them.
  EXPECT_EQ(differing_pixels(scan.string() + "[0]", output.string() + "[0]", "300x340+0+0"), 0);
  EXPECT_GT(differing_pixels(scan.string() + "[1]", output.string() + "[1]"), 0);
  // Frame 1 is unchanged from row 60 down, so its top-right stamp stays within the top 60 rows.
  EXPECT_EQ(differing_pixels(scan.string() + "[1]", output.string() + "[1]", "300x340+0+60"), 0);
  EXPECT_EQ(differing_pixels(scan.string() + "[2]", output.string() + "[2]"), 0);

  // Saving in place puts exactly the stamped copy's bytes under the image's name.
  ASSERT_TRUE(save_image(take_image(stamped), {}).ok());
  EXPECT_EQ(read_file(scan), read_file(output));
  EXPECT_EQ(identify_format("%C\n", scan), "LZW\nNone\nGroup4\n");

  const auto undone = undo_image(scan);
  ASSERT_TRUE(undone.ok()) << protocol_error(undone).DebugString();
  EXPECT_FALSE(undone->has_new_file_path());
  EXPECT_EQ(read_file(scan), original);
  // The undo copy and its note are consumed: the folder is back to the single image.
  EXPECT_EQ(std::distance(fs::directory_iterator(scan.parent_path()), fs::directory_iterator()), 1)
      << "only scan.tif is left";
}

TEST_F(ImageRoundTrip, SavedUnderANewNameUndoesToTheOldName) {
  const fs::path scan = scratch_.file("scan.tif");
  testing::write_three_frame_tiff(scan);
  const std::string original = read_file(scan);
  common::Stamped stamped = stamp(scan, {{"ABC0001"}});
  const fs::path renamed = scratch_.file("ABC0001.tif");
  const fs::path output = stamped_path(stamped);
  ASSERT_TRUE(save_image(take_image(stamped), renamed).ok());
  // A save under a new name removes the old name instead of leaving both.
  EXPECT_FALSE(fs::exists(scan));
  EXPECT_EQ(read_file(renamed), read_file(output));

  const auto undone = undo_image(renamed);
  ASSERT_TRUE(undone.ok()) << protocol_error(undone).DebugString();
  ASSERT_TRUE(undone->has_new_file_path());
  // Undo reports the name the image had before the save, and restores it there.
  EXPECT_EQ(protocol::path_from_os_string(undone->new_file_path()), scan);
  EXPECT_EQ(read_file(scan), original);
  EXPECT_FALSE(fs::exists(renamed));
}

TEST_F(ImageRoundTrip, SaveIntoAnotherFolderMovesTheStampedFileAndRemovesTheImage) {
  const fs::path scan = scratch_.file("scan.tif");
  testing::write_three_frame_tiff(scan);
  common::Stamped stamped = stamp(scan, {{"X"}});
  // The bytes are read before take_image, while the pending image can still be reached.
  const std::string stamped_bytes = read_file(stamped_path(stamped));
  const fs::path moved = scratch_.temp_folder() / "moved.tif";
  // The target lies in another folder than the image; the image's original name disappears all the
  // same.
  ASSERT_TRUE(save_image(take_image(stamped), moved).ok());
  EXPECT_EQ(read_file(moved), stamped_bytes);
  EXPECT_FALSE(fs::exists(scan));
}

TEST_F(ImageRoundTrip, SaveWithoutAStampedCopyFailsAndKeepsTheImage) {
  const fs::path scan = scratch_.file("scan.tif");
  testing::write_three_frame_tiff(scan);
  const std::string original = read_file(scan);
  // An Image holding only the original path and no stamped copy must be refused without touching
  // the original.
  const auto saved = save_image({scan, {}}, {});
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(read_file(scan), original);
}

// The stem itself holds hyphens, like the one that separates an undo copy's stem from its suffix.
// The round trip must still find the copy and restore the image.
TEST_F(ImageRoundTrip, HyphenatedStemRoundTrips) {
  const fs::path image = scratch_.file("a-b-c.jpg");
  convert({"-size", "120x80", "xc:white", "-fill", "gray30", "-draw", "rectangle 10,10 40,40", image.string()});
  const std::string original = read_file(image);
  common::Stamped stamped = stamp(image, {{"P1", numbrell::BottomLeft}});
  ASSERT_TRUE(save_image(take_image(stamped), {}).ok());
  EXPECT_NE(read_file(image), original);
  const auto undone = undo_image(image);
  ASSERT_TRUE(undone.ok()) << protocol_error(undone).DebugString();
  EXPECT_FALSE(undone->has_new_file_path());
  EXPECT_EQ(read_file(image), original);
}

TEST_F(ImageRoundTrip, ImageWithoutExtensionRestoresWithoutOne) {
  // The image has no extension, and the new name has none either; undo must bring back the bare
  // name.
  const fs::path plain = scratch_.file("scan");
  testing::write_three_frame_tiff(scratch_.file("scan.tif"));
  fs::rename(scratch_.file("scan.tif"), plain);
  const std::string original = read_file(plain);
  common::Stamped stamped = stamp(plain, {{"N"}});
  const fs::path renamed = scratch_.file("ABC0009");
  ASSERT_TRUE(save_image(take_image(stamped), renamed).ok());
  const auto undone = undo_image(renamed);
  ASSERT_TRUE(undone.ok()) << protocol_error(undone).DebugString();
  EXPECT_EQ(protocol::path_from_os_string(undone->new_file_path()), plain);
  EXPECT_EQ(read_file(plain), original);
}

TEST_F(ImageRoundTrip, JpegTurnedByExifGetsTheTurnedExtentWhenDodging) {
  const fs::path image = scratch_.file("turned.jpg");
  testing::write_jpeg_with_exif_orientation(image, 6);  // 20 x 30, 72 dpi, shown as 30 x 20
  // Per the existing comment, the shown picture is 30 x 20 and the band is 17 pixels. The height
  // becomes 20 + 17 = 37, and the width becomes 30 + 17 × 30/20 = 55.5, printed as 55.
  common::Stamped stamped = stamp(image, {{"A", numbrell::BottomCenter, 10, 6, true}});
  // Band: (6 + 10 + 1) points at 72 dpi = 17 pixels; the width grows by 17 x 30/20.
  // Nothing of the turned 30 x 20 picture is cut: the canvas only grows.
  EXPECT_EQ(identify_format("%w %h", stamped_path(stamped)), "55 37");
  // Turned once, not again by a viewer that still reads the old orientation.
  const std::string orientation = identify_format("%[orientation]", stamped_path(stamped));
  // Either value leaves the pixels upright as stored, so a viewer applies no second turn.
  EXPECT_TRUE(orientation == "TopLeft" || orientation == "Undefined") << orientation;
}

// With no stamps, the copy keeps the image's own comment "kept" in place of an undo note, and
// every pixel is equal.
TEST_F(ImageRoundTrip, NoStampsCopiesTheImageAndWritesNoNote) {
  const fs::path scan = scratch_.file("scan.tif");
  convert({"-size", "50x50", "xc:white", "-set", "comment", "kept", "-compress", "LZW", scan.string()});
  common::Stamped stamped = stamp(scan, {});
  EXPECT_EQ(stamped.response.page_count(), 1u);
  EXPECT_EQ(stamped.response.page_stamped_count(), 0u);
  EXPECT_EQ(identify_format("%c", stamped_path(stamped)), "kept");
  EXPECT_EQ(differing_pixels(scan.string(), stamped_path(stamped).string()), 0);
}

TEST_F(ImageRoundTrip, TextIsDrawnAsWrittenNeverAsAFileOrEscape) {
  const fs::path secret = scratch_.file("secret.txt");
  test_support::write_file(secret, "SECRET");
  const fs::path scan = scratch_.file("scan.tif");
  convert({"-size", "400x200", "xc:white", "-units", "PixelsPerInch", "-density", "72", "-alpha", "off",
           "-colorspace", "gray", "-compress", "None", scan.string()});
  // The text starts with "@" and a file path, and holds "%d", quotes, backslashes and a real
  // newline. Drawn literally, none of these may pull in the file's contents or act as an escape.
  const std::string text = "@" + secret.string() + " 50%d \"q\" \\n\\x\nline 2";
  common::Stamped stamped = stamp(scan, {{text, numbrell::TopLeft, 12, 5}});
  // Zero entries: nothing written to the temporary folder while stamping remains there.
  EXPECT_EQ(temp_files(), 0u) << "its script is gone";

  // The same text drawn straight by convert, with ImageMagick's own escapes by hand.
  const fs::path reference = scratch_.file("reference.tif");
  // The reference escapes the same text by hand. "\\@" stops the file read, "%%" gives a single %,
  // "\\\\n" reaches ImageMagick as two backslashes and prints one before the "n", and "\\n"
  // becomes the line break.
  convert({scan.string(), "-font", "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf", "-fill",
           "black", "-pointsize", "12", "-gravity", "northwest", "-annotate", "+5+5",
           "\\@" + secret.string() + " 50%%d \"q\" \\\\n\\\\x\\nline 2", "-alpha", "remove", "-alpha", "off",
           "-compress", "None", reference.string()});
  // Zero differing pixels: the stamp drew the literal characters, including a second line for the
  // real newline.
  EXPECT_EQ(differing_pixels(reference.string(), stamped_path(stamped).string()), 0);
}

TEST_F(ImageRoundTrip, NeverStampedImageHasNoUndoHistory) {
  const fs::path scan = scratch_.file("scan.tif");
  testing::write_three_frame_tiff(scan);
  EXPECT_EQ(undo_error(scan), numbrell::NoUndoHistory);
}

TEST_F(ImageRoundTrip, CraftedNotesAreRefusedAndTouchNothing) {
  fs::create_directories(scratch_.undo_folder());
  // A real file named in note form sits in the undo folder, so any note that climbed back into it
  // would find something to restore from.
  test_support::write_file(scratch_.undo_folder() / "x-0123456789.tif", "not the image");
  // A symlink, not a file, with a note-shaped name; its target is never created.
  fs::create_symlink(scratch_.file("elsewhere.tif"), scratch_.undo_folder() / "l-0123456789.tif");
  // The notes include paths that climb out of the undo folder or into a sibling one, a ".." stem,
  // an empty stem, the symlink, and no characters between the hyphen and the extension.
  for (const std::string note : {"NumbrellUndo:../../x-0123456789.tif", "NumbrellUndo:../docs/x-0123456789.tif",
                                 "NumbrellUndo:..-0123456789", "NumbrellUndo:-0123456789",
                                 "NumbrellUndo:l-0123456789.tif", "NumbrellUndo:x-.tif"}) {
    const fs::path scan = scratch_.file("scan.tif");
    convert({"-size", "30x30", "xc:white", "-set", "comment", note, scan.string()});
    const auto before = scratch_.snapshot();
    EXPECT_EQ(undo_error(scan), numbrell::NoUndoHistory) << note;
    // Each refusal leaves every scratch folder exactly as before.
    EXPECT_EQ(scratch_.snapshot(), before) << note;
  }
}

// Names travel as Windows paths, where a backslash separates folders: undo follows no
// note naming one, so an image whose name holds one is not stamped at all.
TEST_F(ImageRoundTrip, ABackslashInTheNameIsNoUndoHistoryAndIsNeverStamped) {
  fs::create_directories(scratch_.undo_folder());
  test_support::write_file(scratch_.undo_folder() / "a\\b-0123456789.tif", "not the image");
  const fs::path scan = scratch_.file("scan.tif");
  // ImageMagick reads a backslash in a comment as an escape: two give one.
  convert({"-size", "30x30", "xc:white", "-set", "comment", "NumbrellUndo:a\\\\b-0123456789.tif", scan.string()});
  // Confirms that the stored note really contains a single backslash before undo reads it.
  ASSERT_EQ(identify_format("%c", scan), "NumbrellUndo:a\\b-0123456789.tif");
  auto before = scratch_.snapshot();
  EXPECT_EQ(undo_error(scan), numbrell::NoUndoHistory);
  EXPECT_EQ(scratch_.snapshot(), before);

  const fs::path named = scratch_.file("a\\b.tif");
  testing::write_three_frame_tiff(named);
  before = scratch_.snapshot();
  // The same backslash in the image's own name makes the stamp a bad request before anything is
  // written.
  const auto stamped = stamp_image(stamp_request(named, {{"ABC 1", 0}}), ImageScratch::liberation_fonts());
  ASSERT_FALSE(stamped.ok());
  EXPECT_EQ(protocol_error(stamped.error()).error_code(), numbrell::BadRequest);
  EXPECT_EQ(scratch_.snapshot(), before);
}

// Only the first frame is asked for its comment, where a stamp writes the note: the
// comments of all frames may be one long text that every frame of a crafted file shares.
// A note on a later frame is someone else's and restores nothing.
TEST_F(ImageRoundTrip, ANoteOnALaterFrameIsNoUndoHistory) {
  fs::create_directories(scratch_.undo_folder());
  test_support::write_file(scratch_.undo_folder() / "scan-0123456789.tif", "not the image");
  const fs::path scan = scratch_.file("scan.tif");
  // The parentheses make a second frame, and the comment is set only on that frame.
  convert({"-size", "30x30", "xc:white", "(", "xc:white", "-set", "comment", "NumbrellUndo:scan-0123456789.tif", ")",
           scan.string()});
  // The first frame's comment is empty, so the "|" separators show the note sitting on frame two
  // alone.
  ASSERT_EQ(identify_format("%c|", scan), "|NumbrellUndo:scan-0123456789.tif|");
  const auto before = scratch_.snapshot();
  EXPECT_EQ(undo_error(scan), numbrell::NoUndoHistory);
  EXPECT_EQ(scratch_.snapshot(), before);
}

TEST_F(ImageRoundTrip, MissingUndoCopyIsNotFound) {
  const fs::path scan = scratch_.file("scan.tif");
  convert({"-size", "30x30", "xc:white", "-set", "comment", "NumbrellUndo:scan-0123456789.tif", scan.string()});
  // This note is well formed but its copy does not exist: the answer is NotFound rather than
  // NoUndoHistory, and the image stays.
  EXPECT_EQ(undo_error(scan), numbrell::NotFound);
  EXPECT_TRUE(fs::exists(scan));
}

TEST_F(ImageRoundTrip, ATiffNamedAsAJpegIsAnUnknownFormatAndLeavesNothingBehind) {
  const fs::path image = scratch_.file("three.jpg");
  testing::write_three_frame_tiff(scratch_.file("three.tif"));
  fs::rename(scratch_.file("three.tif"), image);
  const auto before = scratch_.snapshot();
  const auto stamped = stamp_image(stamp_request(image, {{"A"}}), ImageScratch::liberation_fonts());
  ASSERT_FALSE(stamped.ok());
  const numbrell::Error error = protocol_error(stamped.error());
  EXPECT_EQ(error.error_code(), numbrell::UnknownFileFormat);
  // The message names the mismatch between content and extension, and nothing is written
  // beforehand.
  EXPECT_NE(error.notes().at("message").find("holds a TIFF image under the name of a JPEG"), std::string::npos);
  EXPECT_EQ(scratch_.snapshot(), before);
}

TEST_F(ImageRoundTrip, StandardFontNamesDrawWithTheLiberationFonts) {
  const fs::path scan = scratch_.file("scan.tif");
  convert({"-size", "200x60", "xc:white", "-units", "PixelsPerInch", "-density", "72", "-alpha", "off", "-colorspace", "gray", "-compress", "None",
           scan.string()});
  // "Times-BoldItalic" is drawn with LiberationSerif-BoldItalic, as the reference below draws it
  // directly.
  common::Stamped stamped = stamp(scan, {{"Ag"}}, "Times-BoldItalic");
  EXPECT_GT(differing_pixels(scan.string(), stamped_path(stamped).string()), 0);
  const fs::path reference = scratch_.file("reference.tif");
  // The reference uses the placement a stamp given no position gets here: 12 points, at the bottom
  // centre, 10 pixels in.
  convert({scan.string(), "-font", "/usr/share/fonts/truetype/liberation/LiberationSerif-BoldItalic.ttf", "-fill",
           "black", "-pointsize", "12", "-gravity", "south", "-annotate", "+10+10", "Ag", "-alpha", "remove",
           "-alpha", "off", "-compress", "None", reference.string()});
  EXPECT_EQ(differing_pixels(reference.string(), stamped_path(stamped).string()), 0);
}

numbrell::ResponseWrapper serve(server::ServerState& state, numbrell::RequestWrapper request) {
  numbrell::ResponseWrapper response;
  // dispatch yields serialized bytes, which are parsed back into a ResponseWrapper.
  response.ParseFromString(server::dispatch(state, server::real_handlers(), std::move(request)).value());
  return response;
}

TEST_F(ImageRoundTrip, ServedStampSaveUnderANewNameAndUndo) {
  const fs::path scan = scratch_.file("scan.tif");
  testing::write_three_frame_tiff(scan);
  const std::string original = read_file(scan);
  server::ServerState state;
  state.fonts = ImageScratch::liberation_fonts();

  numbrell::RequestWrapper stamp;
  stamp.set_uri("/nbl/stamp");
  *stamp.mutable_stamp() = stamp_request(scan, {{"ABC0001"}, {"ABC0002"}, {"ABC0003"}, {"ABC0004"}});
  const numbrell::ResponseWrapper stamped = serve(state, stamp);
  ASSERT_TRUE(stamped.has_stamp()) << stamped.DebugString();
  EXPECT_EQ(stamped.stamp().page_count(), 3u);
  EXPECT_EQ(stamped.stamp().page_stamped_count(), 3u);

  const fs::path renamed = scratch_.file("ABC0001.tif");
  numbrell::RequestWrapper save;
  save.set_uri("/nbl/save");
  // The released box is handed over to the message, which now owns it.
  save.mutable_save()->set_allocated_file_path(protocol::os_string_box_from_path(renamed).release());
  ASSERT_TRUE(serve(state, save).has_save());
  EXPECT_FALSE(fs::exists(scan));

  numbrell::RequestWrapper undo;
  undo.set_uri("/nbl/undo");
  undo.mutable_undo()->set_allocated_file_path(protocol::os_string_box_from_path(renamed).release());
  const numbrell::ResponseWrapper undone = serve(state, undo);
  ASSERT_TRUE(undone.has_undo()) << undone.DebugString();
  EXPECT_EQ(protocol::path_from_os_string(undone.undo().new_file_path()), scan);
  EXPECT_EQ(read_file(scan), original);
  EXPECT_FALSE(fs::exists(renamed));
  // A second undo names a file that the first undo removed.
  EXPECT_EQ(serve(state, undo).error().error_code(), numbrell::NotFound) << "the file is gone";
}

TEST_F(ImageRoundTrip, APendingStampThatIsDiscardedTakesItsUndoCopyAlong) {
  const fs::path scan = scratch_.file("scan.tif");
  testing::write_three_frame_tiff(scan);
  const std::string original = read_file(scan);
  numbrell::RequestWrapper stamp;
  stamp.set_uri("/nbl/stamp");
  *stamp.mutable_stamp() = stamp_request(scan, {{"ABC0001"}});
  numbrell::RequestWrapper undo;
  undo.set_uri("/nbl/undo");
  undo.mutable_undo()->set_allocated_file_path(protocol::os_string_box_from_path(scan).release());

  // What discards the pending stamp: nothing but the connection's end, or a request.
  for (const numbrell::RequestWrapper* discarding : {static_cast<numbrell::RequestWrapper*>(nullptr), &stamp, &undo}) {
    SCOPED_TRACE(discarding == nullptr ? "end" : discarding->uri());
    {
      server::ServerState state;
      state.fonts = ImageScratch::liberation_fonts();
      ASSERT_TRUE(serve(state, stamp).has_stamp());
      ASSERT_EQ(undo_copies().size(), 1u);
      if (discarding != nullptr) {
        const fs::path pending_copy = undo_copies().front();
        // A further request replaces the pending stamp, and the replaced stamp's undo copy is
        // deleted.
        serve(state, *discarding);
        EXPECT_FALSE(fs::exists(pending_copy));
        // A new stamp leaves its own pending copy behind, while an undo leaves none.
        EXPECT_EQ(undo_copies().size(), state.pending ? 1u : 0u) << "only a new pending stamp's copy is left";
      }
    }
    // Once state is destroyed, no pending copy survives in any case, and the image was never
    // changed.
    EXPECT_TRUE(undo_copies().empty());
    EXPECT_EQ(read_file(scan), original);
  }
}

}  // namespace
}  // namespace pagemill::magick
