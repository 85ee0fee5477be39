// The number as a reader sees it on every colour space and page height: black, on a
// white ground where the frame is dark, at its asked size on paper, and undone to the
// very bytes.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "pagemill/src/magick/imagesave.h"
#include "pagemill/src/magick/imagestamp.h"
#include "pagemill/src/magick/imageundo.h"
#include "pagemill/tests/magick_image_fixtures.h"
#include "pagemill/tests/protocol_error.h"
#include "test_support/param_names.h"

namespace pagemill::magick {
namespace {

namespace fs = std::filesystem;
using testing::convert;
using testing::ImageScratch;
using test_support::read_file;
using testing::stamp_request;
using test_support::write_file;

constexpr int kWidth = 400;
constexpr int kBorderRows = 300;
constexpr int kMeasuredRows = 160;
// 12 points at 300 pixels per inch; Liberation Sans's capitals and digits stand 0.72
// of the size.
constexpr double kPixelSize = 12.0 * 300 / 72;
constexpr double kCapHeight = 0.72;

void put_u16(std::string& bytes, std::uint16_t value) {
  bytes += static_cast<char>(value & 0xff);
  bytes += static_cast<char>(value >> 8);
}
void put_u32(std::string& bytes, std::uint32_t value) {
  put_u16(bytes, static_cast<std::uint16_t>(value & 0xffff));
  put_u16(bytes, static_cast<std::uint16_t>(value >> 16));
}

// An uncompressed YCbCr TIFF at 300 pixels per inch, white, with its last `black_rows`
// rows black; ImageMagick 6 writes no such file.
std::string ycbcr_tiff(std::uint32_t rows, std::uint32_t black_rows) {
  std::string pixels;
  for (std::uint32_t y = 0; y < rows; ++y)
    for (int x = 0; x < kWidth; ++x) pixels += {static_cast<char>(y >= rows - black_rows ? 0 : 255), '\x80', '\x80'};
  struct Entry {
    std::uint16_t tag, type;
    std::uint32_t count, value;
  };
  const std::uint32_t directory = 8 + static_cast<std::uint32_t>(pixels.size());
  const std::uint32_t extra = directory + 2 + 14 * 12 + 4;  // bits per sample, then both resolutions
  const Entry entries[] = {
      {256, 4, 1, kWidth}, {257, 4, 1, rows}, {258, 3, 3, extra}, {259, 3, 1, 1}, {262, 3, 1, 6},
      {273, 4, 1, 8}, {277, 3, 1, 3}, {278, 4, 1, rows}, {279, 4, 1, static_cast<std::uint32_t>(pixels.size())},
      {282, 5, 1, extra + 6}, {283, 5, 1, extra + 14}, {284, 3, 1, 1}, {296, 3, 1, 2}, {530, 3, 2, 1 | (1u << 16)},
  };
  std::string bytes = "II*";
  bytes += '\0';
  put_u32(bytes, directory);
  bytes += pixels;
  put_u16(bytes, 14);
  for (const Entry& entry : entries) {
    put_u16(bytes, entry.tag);
    put_u16(bytes, entry.type);
    put_u32(bytes, entry.count);
    put_u32(bytes, entry.value);
  }
  put_u32(bytes, 0);
  for (int i = 0; i < 3; ++i) put_u16(bytes, 8);
  for (int i = 0; i < 2; ++i) {
    put_u32(bytes, 300);
    put_u32(bytes, 1);
  }
  return bytes;
}

struct Colours {
  std::string name;
  std::vector<std::string> form;  // convert's arguments that give the frame its colour space
  std::string photometric;
  std::string compression = "LZW";
  bool bilevel = false;  // black and white only, one bit a pixel
};

void PrintTo(const Colours& colours, std::ostream* out) { *out << colours.name; }

void make_frame(const fs::path& path, const Colours& colours, int rows, bool bordered) {
  if (colours.photometric == "YCBCR") {
    write_file(path, ycbcr_tiff(static_cast<std::uint32_t>(rows), bordered ? kBorderRows : 0));
    return;
  }
  // A red corner, so that the colour spaces are not written as grey.
  std::vector<std::string> arguments = {"-size", fmt::format("{}x{}", kWidth, rows), "xc:white", "-fill", "red",
                                        "-draw", "rectangle 0,0 20,20"};
  if (bordered)
    arguments.insert(arguments.end(),
                     {"-fill", "black", "-draw", fmt::format("rectangle 0,{} {},{}", rows - kBorderRows, kWidth, rows)});
  arguments.insert(arguments.end(), {"-units", "PixelsPerInch", "-density", "300"});
  arguments.insert(arguments.end(), colours.form.begin(), colours.form.end());
  arguments.insert(arguments.end(), {"-compress", colours.compression, path.string()});
  convert(arguments);
}

// The bottom of the saved frame in sRGB grey, where the number is drawn, with the black
// border that reaches its corners painted white.
std::vector<std::string> number_area(const fs::path& image) {
  std::vector<std::string> arguments = {image.string(), "-colorspace", "sRGB", "-gravity", "south", "-crop",
                                        fmt::format("{}x{}+0+0", kWidth, kMeasuredRows), "+repage", "-fuzz", "30%",
                                        "-fill", "white"};
  for (const auto& [x, y] : {std::pair{0, 0}, {kWidth - 1, 0}, {0, kMeasuredRows - 1}, {kWidth - 1, kMeasuredRows - 1}})
    arguments.insert(arguments.end(), {"-draw", fmt::format("color {},{} floodfill", x, y)});
  return arguments;
}

double measure(const fs::path& image, const std::vector<std::string>& steps) {
  std::vector<std::string> arguments = number_area(image);
  arguments.insert(arguments.end(), steps.begin(), steps.end());
  return std::stod(convert(arguments));
}

const std::vector<Colours> kColourSpaces = {
    {"srgb", {"-type", "TrueColor"}, "RGB"},
    {"grey", {"-colorspace", "Gray"}, "min-is-black"},
    {"cmyk", {"-colorspace", "CMYK"}, "separated"},
    {"ycbcr", {}, "YCBCR"},
    {"lab", {"-colorspace", "Lab"}, "CIELAB"},
    {"palette", {"-type", "Palette"}, "palette"},
    {"fax", {"-monochrome"}, "min-is-white", "Group4", true},
    {"bilevel palette", {"-monochrome", "-type", "Palette"}, "palette", "LZW", true},
};

// A frame's height in rows, its colour space, and whether a black border lies under the number.
using Frame = std::tuple<int, Colours, bool>;

std::string frame_description(const Frame& frame) {
  const auto& [rows, colours, bordered] = frame;
  return fmt::format("{} {} rows{}", colours.name, rows, bordered ? ", black border" : "");
}

class ImageColours : public ::testing::TestWithParam<Frame> {
 protected:
  ImageScratch scratch_;
};

TEST_P(ImageColours, TheNumberIsBlackOnAGroundThatShowsItAtItsSizeAndUndoesToTheSameBytes) {
  const auto& [rows, colours, bordered] = GetParam();
  SCOPED_TRACE(frame_description(GetParam()));
  const fs::path image = scratch_.file(colours.name + ".tif");
  make_frame(image, colours, rows, bordered);
  ASSERT_EQ(testing::identify_format("%[tiff:photometric]", image), colours.photometric);
  const std::string before = read_file(image);
  // A frame keeps its compression and colour model, and a bilevel one its single
  // bit and two levels.
  const std::string form = colours.bilevel ? "%z %C %[tiff:photometric]" : "%C %[tiff:photometric]";
  const std::string form_before = testing::identify_format(form, image);

  auto stamped = stamp_image(stamp_request(image, {{"AB12", numbrell::BottomCenter, 12, 10}}),
                             ImageScratch::liberation_fonts());
  ASSERT_TRUE(stamped.ok()) << stamped.error().text();
  ASSERT_TRUE(save_image(std::move(std::get<common::PendingSave::Image>(stamped.value().pending.result)), {}).ok());
  const fs::path saved = scratch_.temp_folder() / "saved.tif";
  write_file(saved, read_file(image));
  if (colours.photometric != "YCBCR") {
    EXPECT_EQ(testing::identify_format(form, saved), form_before);
  }
  if (colours.bilevel) {
    EXPECT_EQ(testing::identify_format("%k", saved), "2") << "two levels";
  }
  if (colours.photometric == "palette") {
    const fs::path original = scratch_.temp_folder() / "original.tif";
    write_file(original, before);
    EXPECT_EQ(testing::differing_pixels(original.string(), saved.string(),
                                        fmt::format("{}x{}+0+0", kWidth, rows - kMeasuredRows)),
              0)
        << "a palette keeps every colour away from the number";
    fs::remove(original);
  }

  // The darkest pixel by its brightest channel: black, not a dark green or blue.
  EXPECT_LT(measure(saved, {"-separate", "-evaluate-sequence", "Max", "-format", "%[fx:minima]", "info:"}), 0.15);
  if (bordered) {
    EXPECT_GT(measure(saved, {"-colorspace", "Gray", "-format", "%[fx:maxima]", "info:"}), 0.95)
        << "a white ground lies under the number";
    EXPECT_LT(std::stod(convert({saved.string(), "-colorspace", "sRGB", "-gravity", "southwest", "-crop",
                                 "30x30+0+0", "-format", "%[fx:maxima]", "info:"})),
              0.05)
        << "and only there";
  }
  const double height = measure(saved, {"-colorspace", "Gray", "-threshold", "50%", "-trim", "-format", "%h", "info:"});
  EXPECT_NEAR(height, kCapHeight * kPixelSize, 0.1 * kCapHeight * kPixelSize) << "12 points at 300 dpi";

  const auto undone = undo_image(image);
  ASSERT_TRUE(undone.ok()) << protocol_error(undone).DebugString();
  EXPECT_EQ(read_file(image), before);
}

// Each frame is a test of its own, as each runs ImageMagick a dozen times. Its height is
// 11 inches; one row more, where the number once fell to a quarter of its size; legal.
INSTANTIATE_TEST_SUITE_P(EachFrame, ImageColours,
                         ::testing::Combine(::testing::Values(3300, 3303, 4200), ::testing::ValuesIn(kColourSpaces),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<Frame>& test) {
                           return test_support::param_name(frame_description(test.param));
                         });

}  // namespace
}  // namespace pagemill::magick
