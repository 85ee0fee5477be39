// A palette frame's colour table read from the file, as ImageMagick holds it.
#include <fcntl.h>
#include <gtest/gtest.h>

#include "pagemill/src/magick/tiff_colour_table.h"
#include "pagemill/tests/magick_image_fixtures.h"
#include "platform/src/unique_fd.h"

namespace pagemill::magick {
namespace {

namespace fs = std::filesystem;
using testing::convert;

// TableColour components are 16-bit, and multiplying by 257 widens an 8-bit value: 255 * 257 =
// 65535 = 0xffff. So kBlue is rgb(40,90,160) exactly as drawn below.
constexpr TableColour kBlack{0, 0, 0};
constexpr TableColour kWhite{0xffff, 0xffff, 0xffff};
constexpr TableColour kBlue{40 * 257, 90 * 257, 160 * 257};

// Opens the image and reads the TIFF directory at index `directory`. It returns nullopt when that
// directory can't be read; otherwise it returns what read_tiff_colour_table gives, which these
// tests expect to be nullopt for a frame with no table.
std::optional<std::vector<TableColour>> table_of(const fs::path& image, std::size_t directory) {
  const platform::UniqueFd fd(::open(image.c_str(), O_RDONLY | O_CLOEXEC));
  const std::optional<TiffDirectory> frame = TiffDirectory::read(fd.get(), directory);
  if (!frame) return std::nullopt;
  return read_tiff_colour_table(*frame);
}

class TiffColourTable : public ::testing::Test {
 protected:
  testing::ImageScratch scratch_;
};

// A form tiffcp writes: classic TIFF or BigTIFF, in either byte order.
struct TiffForm {
  const char* name;
  std::vector<std::string> options;
};

void PrintTo(const TiffForm& form, std::ostream* out) { *out << form.name; }

// Runs the same checks once for each TiffForm, with the scratch folder of TiffColourTable.
class TiffForms : public TiffColourTable, public ::testing::WithParamInterface<TiffForm> {};

TEST_P(TiffForms, GiveEachFramesDistinctColours) {
  const fs::path made = scratch_.file("made.tif");
  const fs::path image = scratch_.file("frames.tif");
  fs::create_directories(image.parent_path());
  // Each call has convert make made.tif, then has tiffcp copy it into frames.tif with the form's
  // options. The old frames.tif is removed first, so each copy starts from no file.
  const auto copied = [&](std::vector<std::string> arguments) {
    convert(std::move(arguments));
    std::vector<std::string> copy = GetParam().options;
    copy.insert(copy.end(), {made.string(), image.string()});
    fs::remove(image);
    testing::run_tool("/usr/bin/tiffcp", copy);
  };
  // A blue-and-white and a black-and-white palette frame.
  copied({"-size", "40x30", "(", "xc:white", "-fill", "rgb(40,90,160)", "-draw", "rectangle 0,0 9,9", ")", "(",
          "xc:white", "-fill", "black", "-draw", "rectangle 0,0 9,9", ")", "-type", "Palette", "-compress", "LZW",
          made.string()});
  const auto blue = table_of(image, 0);
  ASSERT_TRUE(blue.has_value());
  // Each palette frame uses exactly two colours, so each table must have two entries, found in any
  // order.
  EXPECT_EQ(blue->size(), 2u);
  EXPECT_NE(std::find(blue->begin(), blue->end(), kBlue), blue->end());
  EXPECT_NE(std::find(blue->begin(), blue->end(), kWhite), blue->end());
  const auto bilevel = table_of(image, 1);
  ASSERT_TRUE(bilevel.has_value());
  EXPECT_EQ(bilevel->size(), 2u);
  EXPECT_NE(std::find(bilevel->begin(), bilevel->end(), kBlack), bilevel->end());
  // The file has only two frames, so index 2 names no directory.
  EXPECT_EQ(table_of(image, 2), std::nullopt) << "no such frame";
  // A Group 4 monochrome frame is bilevel with no palette. Its nullopt comes from a frame that
  // exists but has no table, not from a missing frame.
  copied({"-size", "40x30", "xc:white", "-monochrome", "-compress", "Group4", made.string()});
  EXPECT_EQ(table_of(image, 0), std::nullopt) << "a frame without a table";
}

// -L and -B pick the byte order, and -8 makes BigTIFF. Each form's name becomes the test's name.
INSTANTIATE_TEST_SUITE_P(EitherByteOrderAndAsBigTiff, TiffForms,
                         ::testing::Values(TiffForm{"LittleEndian", {"-L"}}, TiffForm{"BigEndian", {"-B"}},
                                           TiffForm{"BigTiffLittleEndian", {"-8", "-L"}},
                                           TiffForm{"BigTiffBigEndian", {"-8", "-B"}}),
                         [](const ::testing::TestParamInfo<TiffForm>& test) { return std::string(test.param.name); });

TEST_F(TiffColourTable, GivesNothingForAFileThatEndsBeforeItsTable) {
  const fs::path image = scratch_.file("palette.tif");
  fs::create_directories(image.parent_path());
  convert({"-size", "40x30", "xc:white", "-fill", "black", "-draw", "point 1,1", "-type", "Palette", image.string()});
  // The untruncated file has a table, so each later nullopt comes from the cut alone.
  ASSERT_TRUE(table_of(image, 0).has_value());
  // The file is cut to 12, then 6, then 0 bytes. Each cut ends it before its table, and 0 ends it
  // before any header.
  for (const std::uintmax_t size : {std::uintmax_t{12}, std::uintmax_t{6}, std::uintmax_t{0}}) {
    fs::resize_file(image, size);
    EXPECT_EQ(table_of(image, 0), std::nullopt) << size << " bytes";
  }
}

}  // namespace
}  // namespace pagemill::magick
