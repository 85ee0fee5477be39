// An image that cannot be stamped and saved for want of room or of permission to write
// its folder, or because ImageMagick cannot read a valid file: the user is told that
// reason, not that the file is corrupt, and nothing is lost or left behind.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "pagemill/src/magick/imagesave.h"
#include "pagemill/src/magick/imagestamp.h"
#include "pagemill/tests/magick_image_fixtures.h"
#include "pagemill/tests/protocol_error.h"
#include "pagemill/tests/undo_scratch.h"
#include "pagemillcore/src/answers/error.h"

namespace pagemill::magick {
namespace {

namespace fs = std::filesystem;
using testing::convert;
using testing::ImageScratch;
using test_support::read_file;
using testing::stamp_request;

// The answer to stamping the image and, when that went well, saving it in place.
numbrell::Error stamp_and_save_failure(const fs::path& image) {
  auto stamped = stamp_image(stamp_request(image, {{"AB12"}}), ImageScratch::liberation_fonts());
  if (!stamped.ok()) return protocol_error(std::move(stamped).error());
  auto saved = save_image(std::move(std::get<common::PendingSave::Image>(stamped.value().pending.result)), {});
  if (!saved.ok()) return protocol_error(saved);
  ADD_FAILURE() << "stamped and saved " << image;
  return {};
}

// A limit on the size of every file this process and its children write, as a disk
// with that much room left would give; the system stops a process that writes past
// it unless it ignores that signal, and the server does not.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &before_), 0);
    const struct rlimit lowered {bytes, before_.rlim_max};
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &lowered), 0);
  }
  ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &before_); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  struct rlimit before_ {};
};

TEST(ImageWithoutRoom, AStampThatFindsNoRoomSaysSoAndLeavesEverythingAsItWas) {
  // Noise does not compress: each image is several hundred kilobytes.
  const std::vector<std::string> noise = {"-size", "600x400", "xc:white", "+noise", "Random",
                                          "-units", "PixelsPerInch", "-density", "300"};
  for (const std::string name : {"scan.jpg", "scan.tif"}) {
    SCOPED_TRACE(name);
    const ImageScratch scratch;
    const fs::path image = scratch.file(name);
    std::vector<std::string> make = noise;
    if (image.extension() == ".tif") make.insert(make.end(), {"-compress", "LZW"});
    make.push_back(image.string());
    convert(make);
    ASSERT_GT(fs::file_size(image), 256u << 10);
    const auto before = scratch.snapshot();

    numbrell::Error failure;
    {
      const FileSizeLimit room(64 << 10);
      failure = stamp_and_save_failure(image);
    }
    EXPECT_EQ(failure.error_code(), numbrell::OtherIoError);
    const std::string& message = failure.notes().at("message");
    EXPECT_NE(message.find(support::IoError::from_errno(EFBIG).message), std::string::npos) << message;
    EXPECT_NE(message.find(image.string()), std::string::npos) << message;
    EXPECT_EQ(scratch.snapshot(), before) << "the image is untouched, and no undo copy or stamped copy is left";
  }
}

// A disk nearly full (as a user's often is): at every room left on the disk where
// ImageMagick writes, from what the image takes to what its stamped copy takes, the
// stamp is refused for want of room. ImageMagick leaves what fitted, a TIFF it cut short
// before even its header ("Not a TIFF"), which is no corrupt image of the user's.
TEST(ImageWithoutRoom, ANearlyFullDiskIsToldAsSuchNotAsACorruptImage) {
  const ImageScratch scratch;
  const fs::path image = scratch.file("scan.tif");
  const std::vector<std::string> page = {"xc:white", "-fill", "gray50", "-draw", "rectangle 20,20 80,80"};
  std::vector<std::string> make = {"-size", "300x400"};
  for (int frame = 0; frame < 3; ++frame) make.insert(make.end(), page.begin(), page.end());
  make.insert(make.end(), {"-colorspace", "gray", "-depth", "8", "-compress", "LZW", image.string()});
  convert(make);

  const test_support::ScratchFolder disks;
  const testing::ScratchMount mounted = testing::ScratchMount::ext4(disks / "disk.ext4", 2048, scratch.temp_folder());
  if (!mounted.failure().empty()) GTEST_SKIP() << "no ext4 disk could be mounted here: " << mounted.failure();
  const fs::path filler = scratch.temp_folder() / "filler";
  const std::size_t image_blocks = (fs::file_size(image) + 1023) / 1024;
  int refused = 0;
  bool stamped = false;
  for (std::size_t left = image_blocks << 10; !stamped && left < (image_blocks + 32) << 10; left += 1024) {
    SCOPED_TRACE(std::to_string(left) + " bytes left");
    fs::remove(filler);
    struct statvfs disk {};
    ASSERT_EQ(::statvfs(scratch.temp_folder().c_str(), &disk), 0);
    test_support::write_file(filler, std::string(disk.f_bavail * disk.f_frsize - left, 'x'));
    const auto before = scratch.snapshot();

    const auto stamp = stamp_image(stamp_request(image, {{"AB12"}}), ImageScratch::liberation_fonts());
    stamped = stamp.ok();
    if (stamped) break;
    ++refused;
    const numbrell::Error failure = protocol_error(stamp.error());
    EXPECT_EQ(failure.error_code(), numbrell::OtherIoError) << failure.DebugString();
    EXPECT_NE(failure.DebugString().find(support::IoError::from_errno(ENOSPC).message), std::string::npos)
        << failure.DebugString();
    EXPECT_EQ(scratch.snapshot(), before) << "the image is untouched, and no undo copy or stamped copy is left";
  }
  EXPECT_GT(refused, 0) << "the stamped copy is larger than the image";
  EXPECT_TRUE(stamped) << "with room enough, the stamp goes through";
}

// libtiff writes the file; ImageMagick 6 reads its tiles as strips and gives up.
TEST(ImageBeyondImageMagick, ATiledCmykJpegTiffIsUnimplementedInImageMagicksWords) {
  const ImageScratch scratch;
  const fs::path plain = scratch.temp_folder() / "plain.tif";
  const fs::path image = scratch.file("tiled.tif");
  convert({"-size", "300x200", "xc:white", "-fill", "red", "-draw", "rectangle 10,10 60,60", "-alpha", "off",
           "-colorspace", "CMYK", "-depth", "8", "-compress", "None", plain.string()});
  testing::run_tool("/usr/bin/tiffcp", {"-t", "-c", "jpeg", plain.string(), image.string()});
  fs::remove(plain);
  const auto before = scratch.snapshot();

  const numbrell::Error error = stamp_and_save_failure(image);
  EXPECT_EQ(error.error_code(), numbrell::Unimplemented) << error.DebugString();
  EXPECT_NE(error.DebugString().find("Can not read scanlines from a tiled image"), std::string::npos)
      << error.DebugString();
  EXPECT_EQ(scratch.snapshot(), before);
}

constexpr const char* kImageInReadOnlyFolder = "PAGEMILL_TEST_IMAGE_IN_READ_ONLY_FOLDER";

TEST(ImageAsNobody, AnImageInAFolderItMayNotWriteIsRefusedWithPermission) {
  const char* image = std::getenv(kImageInReadOnlyFolder);
  if (image == nullptr) GTEST_SKIP() << "run as nobody by the read-only folder test";
  const ImageScratch scratch;
  const numbrell::Error failure = stamp_and_save_failure(image);
  EXPECT_EQ(failure.error_code(), numbrell::Permission);
  const std::string& message = failure.notes().at("message");
  EXPECT_NE(message.find(support::IoError::from_errno(EACCES).message), std::string::npos) << message;
  EXPECT_NE(message.find(image), std::string::npos) << message;
  EXPECT_TRUE(scratch.snapshot().empty()) << "no undo copy, record or stamped copy is left";
}

TEST(ImageInReadOnlyFolder, AStampThatCannotReplaceTheImageSaysPermissionAndLosesNothing) {
  const test_support::ScratchFolder root;
  const fs::path folder = root.path() / "docs";
  fs::create_directory(folder);
  const fs::path image = folder / "scan.jpg";
  convert({"-size", "600x400", "xc:white", image.string()});
  const std::string before = read_file(image);
  // The image is nobody's to write, its folder root's only.
  ASSERT_EQ(::chmod(root.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  ASSERT_EQ(::chown(image.c_str(), server::kNobody, server::kNobody), 0);

  EXPECT_EQ(server::run_test_as_nobody("ImageAsNobody.AnImageInAFolderItMayNotWriteIsRefusedWithPermission",
                                       kImageInReadOnlyFolder, image.string()),
            0);
  EXPECT_EQ(read_file(image), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << "no stray file";
}

}  // namespace
}  // namespace pagemill::magick
