// The first frame's comment read from an image's header, where ImageMagick keeps it.
#include "pagemill/src/magick/image_comment.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "pagemill/tests/magick_image_fixtures.h"
#include "platform/src/unique_fd.h"

namespace pagemill::magick {
namespace {

namespace fs = std::filesystem;

std::string comment_of(const fs::path& image, ImageFormat format) {
  const platform::UniqueFd fd(::open(image.c_str(), O_RDONLY | O_CLOEXEC));
  return first_frame_comment(fd.get(), format);
}

// A JPEG's segment of `marker` holding `payload`.
std::string jpeg_segment(unsigned char marker, const std::string& payload) {
  const std::size_t length = payload.size() + 2;
  return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(length >> 8), static_cast<char>(length & 0xFF)} +
         payload;
}

const std::string kJpegStart = "\xFF\xD8";
const std::string kJpegScan = jpeg_segment(0xDA, std::string(10, '\0')) + "\xFF\xD9";

struct JpegHeader {
  const char* name;
  std::string bytes;
  std::string comment;
};

void PrintTo(const JpegHeader& header, std::ostream* out) { *out << header.name; }

// Headers as other writers lay them out, and as a crafted file may: only comment
// segments before the first scan count, and a header that stops making sense ends the
// walk with what was found before.
const JpegHeader kJpegHeaders[] = {
    {"NoComment", kJpegStart + jpeg_segment(0xE0, "JFIF") + kJpegScan, ""},
    {"CommentAfterProfiles",
     kJpegStart + jpeg_segment(0xE0, "JFIF") + jpeg_segment(0xE1, std::string(3000, 'x')) + jpeg_segment(0xFE, "one") +
         kJpegScan,
     "one\n"},
    {"TwoComments", kJpegStart + jpeg_segment(0xFE, "one") + jpeg_segment(0xFE, "two") + kJpegScan, "one\ntwo\n"},
    {"FillBytesBeforeAMarker", kJpegStart + "\xFF\xFF\xFF" + jpeg_segment(0xFE, "one") + kJpegScan, "one\n"},
    {"CommentAfterTheScanIsNotTheHeaders", kJpegStart + kJpegScan.substr(0, 14) + jpeg_segment(0xFE, "late"), ""},
    {"CommentCutShort", kJpegStart + jpeg_segment(0xFE, "cut short").substr(0, 8), ""},
    {"LengthBelowItsOwnSize", kJpegStart + std::string("\xFF\xFE\x00\x01", 4) + jpeg_segment(0xFE, "one"), ""},
    {"NoStartOfImage", jpeg_segment(0xFE, "one") + kJpegScan, ""},
    {"EndlessFillBytes", kJpegStart + std::string(20000, '\xFF') + jpeg_segment(0xFE, "one"), ""},
};

class JpegHeaders : public ::testing::TestWithParam<JpegHeader> {
 protected:
  testing::ImageScratch scratch_;
};

TEST_P(JpegHeaders, GiveTheCommentsBeforeTheFirstScan) {
  const fs::path image = scratch_.file("photo.jpg");
  test_support::write_file(image, GetParam().bytes);
  EXPECT_EQ(comment_of(image, ImageFormat::Jpeg), GetParam().comment);
}

INSTANTIATE_TEST_SUITE_P(Layouts, JpegHeaders, ::testing::ValuesIn(kJpegHeaders),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// What ImageMagick writes as the comment, the reader finds, in each kind of file and
// TIFF form; what ImageMagick reads back agrees.
TEST(ImageComment, IsWhatImageMagickWroteAndReadsBack) {
  const testing::ImageScratch scratch;
  const std::string note = "NumbrellUndo:scan-Ab3.tif";
  for (const auto& [name, options] : std::initializer_list<std::pair<const char*, std::vector<std::string>>>{
           {"scan.tif", {"xc:black"}},
           {"big.tif", {"xc:black", "-define", "tiff:format=big"}},
           {"msb.tif", {"xc:black", "-endian", "MSB"}},
           {"photo.jpg", {}}}) {
    SCOPED_TRACE(name);
    // A second frame, read after the comment was set, has none.
    std::vector<std::string> arguments = {"-size", "20x30", "xc:white", "-set", "comment", note};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(scratch.file(name).string());
    testing::convert(arguments);
    const ImageFormat format = fs::path(name).extension() == ".jpg" ? ImageFormat::Jpeg : ImageFormat::Tiff;
    const std::string found = comment_of(scratch.file(name), format);
    EXPECT_EQ(found, format == ImageFormat::Jpeg ? note + "\n" : note);
    EXPECT_EQ(testing::identify_format("%c", scratch.file(name).string() + "[0]"), note);
  }
  testing::convert({"-size", "20x30", "xc:white", scratch.file("plain.tif").string()});
  EXPECT_EQ(comment_of(scratch.file("plain.tif"), ImageFormat::Tiff), "");
}

}  // namespace
}  // namespace pagemill::magick
