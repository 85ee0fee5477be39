// Images as a scanner, a phone or a hostile sender makes them, stamped, saved and undone
// against Debian's ImageMagick 6: the stamp must show at the asked corner and nowhere
// else, every frame must keep its form, undo must give back the very bytes, and names
// must be taken as names.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "pagemill/src/magick/image_limits.h"
#include "pagemill/src/magick/imagesave.h"
#include "pagemill/src/magick/imagestamp.h"
#include "pagemill/src/magick/imageundo.h"
#include "pagemill/tests/magick_image_fixtures.h"
#include "pagemill/tests/protocol_error.h"
#include "pagemill/tests/undo_scratch.h"
#include "pagemillcore/src/answers/error.h"
#include "test_support/param_names.h"

namespace pagemill::magick {
namespace {

namespace fs = std::filesystem;
using testing::convert;
using testing::identify_format;
using testing::ImageScratch;
using test_support::read_file;
using testing::stamp_request;
using test_support::write_file;

// A white page of 600 x 400 pixels with a grey block in its middle, at `dpi`.
std::vector<std::string> page(const std::string& dpi = "300") {
  return {"-size", "600x400", "xc:white", "-fill", "rgb(150,170,190)", "-draw", "rectangle 250,150 350,250",
          "-units", "PixelsPerInch", "-density", dpi};
}

// `picture` is taken by value, so the caller's list is left unchanged and the extended copy is
// returned.
std::vector<std::string> with(std::vector<std::string> picture, const std::vector<std::string>& more) {
  picture.insert(picture.end(), more.begin(), more.end());
  return picture;
}

// The darkest grey level (0 black, 1 white) in a quarter of the first frame, the
// quarter named by its gravity ("southeast", "northwest").
double darkest(const fs::path& image, const std::string& quarter) {
  // "[0]" reads only the first frame, and passing through sRGB makes CMYK and other spaces give a
  // comparable grey; the 50% crop at a gravity picks that quarter, and minima gives its darkest
  // level.
  return std::stod(convert({image.string() + "[0]", "-colorspace", "sRGB", "-colorspace", "gray", "-gravity", quarter,
                            "-crop", "50%x50%+0+0", "+repage", "-format", "%[fx:minima]", "info:"}));
}

// One parameter of the ImageKind suite; a nonzero exif_orientation makes the picture a JPEG
// carrying that orientation tag.
struct ImageKindCase {
  std::string name;     // the image's file name, which may look like syntax
  std::vector<std::string> picture;  // convert's arguments that make it
  int exif_orientation = 0;
};

class ImageCases : public ::testing::Test {
 protected:
  // Makes the image under a plain name, which every tool reads, and gives the case's
  // name a copy of it.
  fs::path make(const ImageKindCase& c) const {
    // convert reads brackets, wildcards, percent signs and format prefixes in a file name as
    // syntax, so the image is made under "made" plus the case's extension, which still picks the
    // format, and its bytes are then copied to the real name.
    const fs::path plain = scratch_.temp_folder() / ("made" + fs::path(c.name).extension().string());
    if (c.exif_orientation != 0)
      testing::write_jpeg_with_exif_orientation(plain, c.exif_orientation, c.picture);
    else
      convert(with(c.picture, {plain.string()}));
    const fs::path image = scratch_.file(c.name);
    write_file(image, read_file(plain));
    fs::remove(plain);
    return image;
  }

  // A copy of the file under a plain name, for the tools that check it.
  fs::path probe(const fs::path& file, const std::string& name) const {
    const fs::path copy = scratch_.temp_folder() / (name + file.extension().string());
    write_file(copy, read_file(file));
    return copy;
  }

  // Sorted file names in `folder`, or an empty list if it does not exist, so that tests can
  // compare whole listings.
  std::vector<std::string> names(const fs::path& folder) const {
    std::vector<std::string> found;
    if (fs::exists(folder))
      for (const fs::directory_entry& entry : fs::directory_iterator(folder)) found.push_back(entry.path().filename());
    std::sort(found.begin(), found.end());
    return found;
  }

  ImageScratch scratch_;
};

std::vector<ImageKindCase> every_kind() {
  std::vector<ImageKindCase> cases = {
      {"rgb.jpg", page()},
      {"cmyk.jpg", with(page(), {"-colorspace", "CMYK"})},
      {"grey.jpg", with(page(), {"-colorspace", "Gray"})},
      {"palette.tif", with(page(), {"-type", "Palette", "-compress", "LZW"})},
      {"bilevel.tif", with(page(), {"-threshold", "50%", "-type", "Bilevel", "-compress", "Group4"})},
      {"cmyk.tif", with(page(), {"-colorspace", "CMYK", "-compress", "LZW"})},
      {"lzw.tif", with(page(), {"-depth", "8", "-compress", "LZW"})},
      {"deflate.tif", with(page(), {"-depth", "8", "-compress", "Zip"})},
      {"jpeg.tif", with(page(), {"-depth", "8", "-compress", "JPEG"})},
      {"packbits.tif", with(page(), {"-depth", "8", "-compress", "RLE"})},
      {"one-dpi.jpg", page("1")},
      {"ten-thousand-dpi.jpg", page("10000")},
      {"Exhibit [1].jpg", page()},
      {"all*.tif", with(page(), {"-compress", "LZW"})},
      {"which?.jpg", page()},
      {"100%d.jpg", page()},
      {"tiff:c.jpg", page()},
      {"blank 'single' \"double\".jpg", page()},
      {"Überprüfung ñ 書類.jpg", page()},
  };
  // Orientations 1 to 8 at 72 dpi each become a case of their own.
  for (int orientation = 1; orientation <= 8; ++orientation)
    cases.push_back({"exif" + std::to_string(orientation) + ".jpg", page("72"), orientation});
  return cases;
}

// gtest prints a case by its file name instead of dumping raw bytes.
void PrintTo(const ImageKindCase& c, std::ostream* out) { *out << c.name; }

class ImageKind : public ImageCases, public ::testing::WithParamInterface<ImageKindCase> {};

TEST_P(ImageKind, ShowsTheStampAtItsCornerKeepsItsFormAndUndoesToTheSameBytes) {
  const ImageKindCase& c = GetParam();
  const fs::path image = make(c);
  const std::string before = read_file(image);
  // The untouched image is kept under a plain name so identify can read its form after the real
  // file has been overwritten.
  const fs::path original = probe(image, "original");

  auto stamped = stamp_image(stamp_request(image, {{"AB12", numbrell::BottomRight, 12, 10}}),
                             ImageScratch::liberation_fonts());
  ASSERT_TRUE(stamped.ok()) << stamped.error().text();
  // scratch_.file("") is the docs folder; before the save, stamping has put nothing beside the
  // image.
  EXPECT_EQ(names(scratch_.file("")), std::vector<std::string>{c.name}) << "nothing beside the image yet";
  // Saving takes the pending image out of the stamp result and writes it over the image.
  ASSERT_TRUE(save_image(std::move(std::get<common::PendingSave::Image>(stamped.value().pending.result)), {}).ok());
  const fs::path saved = probe(image, "saved");

  EXPECT_LT(darkest(saved, "southeast"), 0.3) << "the stamp shows at the asked corner";
  EXPECT_GT(darkest(saved, "northwest"), 0.5) << "and nowhere near the opposite one";
  if (image.extension() == ".tif") {
    // A palette may need wider indices once black joins it.
    const std::string form = c.name == "palette.tif" ? "%C %[tiff:photometric]\n" : "%C %z %[tiff:photometric]\n";
    EXPECT_EQ(identify_format(form, saved), identify_format(form, original));
    // The bound allows twice the original plus 4096 bytes.
    EXPECT_LT(read_file(saved).size(), 2 * before.size() + 4096) << "about the size of the original";
  } else {
    EXPECT_EQ(identify_format("%[colorspace]", saved), identify_format("%[colorspace]", original));
  }

  // Undo must restore the exact bytes read before stamping.
  const auto undone = undo_image(image);
  ASSERT_TRUE(undone.ok()) << protocol_error(undone).DebugString();
  EXPECT_EQ(read_file(image), before);
  // original and saved are probe copies in the temp folder; they are removed first so the temp
  // check sees only what the stamping code left there.
  fs::remove(original);
  fs::remove(saved);
  EXPECT_TRUE(names(scratch_.undo_folder()).empty()) << "no used undo copy is left";
  EXPECT_TRUE(names(scratch_.temp_folder()).empty()) << "no script is left";
}

// Each kind is a test of its own, as each runs ImageMagick several times.
INSTANTIATE_TEST_SUITE_P(Every, ImageKind, ::testing::ValuesIn(every_kind()),
                         [](const ::testing::TestParamInfo<ImageKindCase>& test) {
                           // Names such as "all*.tif" or "Überprüfung ñ 書類.jpg" hold characters
                           // gtest rejects in test names, so param_name turns each into an
                           // accepted name.
                           return test_support::param_name(test.param.name);
                         });

// A few hundred bytes whose header claims 30,000 x 30,000 pixels.
std::string jpeg_bomb(const ImageScratch& scratch) {
  const fs::path small = scratch.temp_folder() / "small.jpg";
  convert({"-size", "8x8", "xc:white", small.string()});
  std::string bytes = read_file(small);
  fs::remove(small);
  // 0xFFC0 is the JPEG baseline start-of-frame marker, and its height and width are two-byte
  // big-endian fields at 5 and 7 bytes past the marker.
  const std::size_t frame = bytes.find("\xff\xc0");
  EXPECT_NE(frame, std::string::npos);
  // Both dimensions become 30000, which gives the 900 megapixels the error message must name.
  for (const std::size_t at : {frame + 5, frame + 7}) {
    bytes[at] = static_cast<char>(30000 >> 8);
    bytes[at + 1] = static_cast<char>(30000 & 0xff);
  }
  return bytes;
}

// Total size of the regular files under `folder`, counting nested folders.
std::uintmax_t bytes_under(const fs::path& folder) {
  std::uintmax_t total = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) total += entry.file_size();
  return total;
}

TEST_F(ImageCases, APixelBombIsRefusedFromItsHeaderAtOnce) {
  const fs::path bomb = scratch_.file("bomb.jpg");
  write_file(bomb, jpeg_bomb(scratch_));
  // Under 1000 bytes, the file's claim of 900 megapixels can only come from its header.
  ASSERT_LT(read_file(bomb).size(), 1000u);
  // Every file under the scratch root and its bytes, so a refusal can be shown to have written
  // nothing.
  const auto before = scratch_.snapshot();

  const auto start = std::chrono::steady_clock::now();
  const auto stamped = stamp_image(stamp_request(bomb, {{"X"}}), ImageScratch::liberation_fonts());
  // The fault was a hang of most of a minute that filled the disk.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  ASSERT_FALSE(stamped.ok());
  const numbrell::Error error = protocol_error(stamped.error());
  EXPECT_EQ(error.error_code(), numbrell::OtherIoError);
  EXPECT_NE(error.notes().at("message").find("claims 900 megapixels in frame 1"), std::string::npos);
  EXPECT_EQ(scratch_.snapshot(), before);
  // Temp files of up to 1 MiB are tolerated.
  EXPECT_LT(bytes_under(scratch_.temp_folder()), 1u << 20);
}

TEST(ImageLimits, RealScansPassAndBombsAreRefused) {
  // `count` identical frames at the given width and height in pixels; the other PageInfo fields
  // stay the same for every case.
  const auto frames = [](std::size_t count, float width, float height) {
    return std::vector<PageInfo>(count, PageInfo{"LZW", width, height, 300, 300, 300.0f / 72.0f, 0});
  };
  // One frame of 67.32 million pixels and sixty frames totalling about 505 million must pass,
  // while one frame of 900 million or 400 large frames totalling about 26.9 billion must be
  // refused.
  EXPECT_TRUE(refuse_oversized("a.tif", frames(1, 6600, 10200)).ok()) << "11 x 17 inches at 600 dpi";
  EXPECT_TRUE(refuse_oversized("a.tif", frames(60, 2550, 3300)).ok()) << "sixty letter pages at 300 dpi";
  EXPECT_FALSE(refuse_oversized("a.tif", frames(1, 30000, 30000)).ok());
  EXPECT_FALSE(refuse_oversized("a.tif", frames(400, 6600, 10200)).ok()) << "too many pixels in all";
}

TEST_F(ImageCases, AnImageEditedAfterItsSaveIsNotUndone) {
  const fs::path image = make({"scan.tif", with(page(), {"-compress", "LZW"})});
  auto stamped = stamp_image(stamp_request(image, {{"AB12"}}), ImageScratch::liberation_fonts());
  ASSERT_TRUE(stamped.ok());
  ASSERT_TRUE(save_image(std::move(std::get<common::PendingSave::Image>(stamped.value().pending.result)), {}).ok());

  // Another program draws on the stamped image and keeps its comment, the undo note.
  const fs::path edited = scratch_.temp_folder() / "edited.tif";
  // The copy is drawn on under a plain name, and convert carries its comment into the edited file.
  convert({probe(image, "stamped").string(), "-fill", "red", "-draw", "circle 50,50 60,60", edited.string()});
  write_file(image, read_file(edited));
  fs::remove(edited);
  fs::remove(scratch_.temp_folder() / "stamped.tif");
  const auto before = scratch_.snapshot();

  const auto undone = undo_image(image);
  ASSERT_FALSE(undone.ok());
  EXPECT_EQ(protocol_error(undone).error_code(), numbrell::OtherIoError);
  EXPECT_NE(protocol_error(undone).notes().at("message").find("undo would lose those changes"), std::string::npos);
  // A refused undo leaves both the edited image and its undo copy untouched.
  EXPECT_EQ(scratch_.snapshot(), before) << "the edit and the undo copy are both kept";
}

TEST_F(ImageCases, ASavedImageKeepsItsModeAndOwner) {
  const fs::path image = make({"scan.jpg", page()});
  // Mode 0640 differs from the usual default, so a save that made a new file would show up.
  ASSERT_EQ(::chmod(image.c_str(), 0640), 0);
  const bool root = ::geteuid() == 0;
  // Only root can give a file to another owner, so the ownership check runs only as root.
  if (root) {
    ASSERT_EQ(::chown(image.c_str(), 1234, 2345), 0);
  }
  auto stamped = stamp_image(stamp_request(image, {{"AB12"}}), ImageScratch::liberation_fonts());
  ASSERT_TRUE(stamped.ok());
  ASSERT_TRUE(save_image(std::move(std::get<common::PendingSave::Image>(stamped.value().pending.result)), {}).ok());
  struct stat status {};
  ASSERT_EQ(::stat(image.c_str(), &status), 0);
  // The 07777 mask keeps permission, setuid, setgid and sticky bits and drops the file-type bits.
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(status.st_uid, 1234u);
    EXPECT_EQ(status.st_gid, 2345u);
  }
}

// Environment variable that carries the image's path into the child test run as nobody.
constexpr const char* kReadOnlyImage = "PAGEMILL_TEST_READ_ONLY_IMAGE";

TEST(ImageAsNobody, ReadOnlyImageIsRefusedWithPermission) {
  const char* image = std::getenv(kReadOnlyImage);
  // The test does something only inside that child, and is skipped in an ordinary run.
  if (image == nullptr) GTEST_SKIP() << "run as nobody by the read-only image test";
  const auto stamped = stamp_image(stamp_request(image, {{"X"}}), ImageScratch::liberation_fonts());
  ASSERT_FALSE(stamped.ok());
  EXPECT_EQ(protocol_error(stamped.error()).error_code(), numbrell::Permission);
  const auto undone = undo_image(image);
  ASSERT_FALSE(undone.ok());
  EXPECT_EQ(protocol_error(undone).error_code(), numbrell::Permission);
}

// Hands the image to nobody read-only and runs ImageAsNobody in a child with the path set,
// expecting exit status 0.
TEST(ImageReadOnly, AReadOnlyImageIsNeitherStampedNorUndone) {
  const test_support::ScratchFolder folder;
  const fs::path image = folder.path() / "scan.jpg";
  convert(with(page(), {image.string()}));
  const std::string before = read_file(image);
  ASSERT_TRUE(server::hand_to_nobody_read_only(image));
  EXPECT_EQ(server::run_test_as_nobody("ImageAsNobody.ReadOnlyImageIsRefusedWithPermission", kReadOnlyImage,
                                       image.string()),
            0);
  EXPECT_EQ(read_file(image), before);
  // Only the image remains in the folder, so neither stamp nor undo left a file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

// A MAGICK_HOME whose magick answers identify truthfully and, for a script, writes part
// of a stamped copy, tells its process id and waits to be killed.
class StallingMagick {
 public:
  // folder_ must be constructed before home_, which takes its path; MAGICK_HOME then points at the
  // folder holding the fake magick.
  explicit StallingMagick(const fs::path& pid_file) : home_("MAGICK_HOME", folder_.path().string()) {
    const fs::path program = folder_.path() / "magick";
    // identify runs the real tool; any other call copies 100 bytes from descriptor 3 to descriptor
    // 4, writes its pid through a rename so the test never reads a half-written file, and execs
    // sleep, which keeps that same pid.
    write_file(program, "#!/bin/sh\n"
                        "if [ \"$1\" = identify ]; then shift; exec /usr/bin/identify -quiet -ping \"$@\"; fi\n"
                        "head -c 100 /dev/fd/3 > /dev/fd/4\n"
                        "echo $$ > " + pid_file.string() + ".part && mv " + pid_file.string() + ".part " +
                            pid_file.string() + "\n"
                        "exec sleep 600\n");
    // owner_all makes the script executable by its owner.
    fs::permissions(program, fs::perms::owner_all);
  }

 private:
  test_support::ScratchFolder folder_;
  testing::ScopedEnv home_;
};

// Whether `pid` exists and is not a zombie (Z) or dead (X); a missing /proc entry gives false.
bool runs(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  // The process name in /proc/pid/stat may itself contain parentheses, so the state letter is
  // found two characters after the last ')'.
  const std::size_t state = line.rfind(')') + 2;
  return state < line.size() && line[state] != 'Z' && line[state] != 'X';
}

TEST_F(ImageCases, AServerKilledMidStampLeavesNoStampedCopyAndNoImageMagickBehind) {
  const fs::path image = make({"scan.tif", with(page(), {"-compress", "LZW"})});
  const std::string before = read_file(image);
  const fs::path pid_file = scratch_.temp_folder() / "magick.pid";
  const StallingMagick magick(pid_file);

  // The child plays the server and, after stamping, leaves through _exit, skipping the exit
  // handlers and destructors it copied from the test.
  const pid_t server = ::fork();
  if (server == 0) {
    (void)stamp_image(stamp_request(image, {{"X"}}), ImageScratch::liberation_fonts());
    ::_exit(0);
  }
  // Waits up to 1000 × 10 ms, ten seconds, for the stalled script to report.
  for (int tries = 0; tries < 1000 && !fs::exists(pid_file); ++tries) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(pid_file)) << "the script never ran";
  const pid_t stamping = static_cast<pid_t>(std::stol(read_file(pid_file)));
  ::kill(server, SIGKILL);
  ::waitpid(server, nullptr, 0);

  // Gives ImageMagick the same ten seconds to die once its server has been killed.
  for (int tries = 0; tries < 1000 && runs(stamping); ++tries) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(runs(stamping)) << "ImageMagick died with its server";
  // Only scan.tif is in docs, unchanged, so no partial stamped copy survives.
  EXPECT_EQ(names(scratch_.file("")), std::vector<std::string>{"scan.tif"});
  EXPECT_EQ(read_file(image), before);
}

}  // namespace
}  // namespace pagemill::magick
