// The count-pages command of the program on images, with Debian's ImageMagick.
#include <gtest/gtest.h>

#include "pagemill/tests/magick_fixtures.h"
#include "program.h"

namespace pagemill::magick {
namespace {

TEST(CountPagesCommand, CountsTheFramesOfImages) {
  const test_support::ScratchFolder folder;
  const testing::ScopedEnv home("MAGICK_HOME", testing::kSystemMagickHome.string());
  const std::filesystem::path tiff = folder.path() / "Three Frames.TIF";
  const std::filesystem::path jpeg = folder.path() / "photo.jpeg";
  testing::run_tool(testing::kSystemMagickHome / "convert",
                    {"-size", "20x30", "xc:white", "xc:gray", "xc:black", tiff.string()});
  testing::run_tool(testing::kSystemMagickHome / "convert", {"-size", "20x30", "xc:white", jpeg.string()});

  for (const auto& [path, count] : {std::pair{tiff, "3\n"}, std::pair{jpeg, "1\n"}}) {
    pagemill::testing::Program program({"count-pages", path.string()});
    EXPECT_EQ(program.wait(), 0) << program.err();
    // Log lines share standard output; the count is the last line.
    const std::string out = program.out();
    EXPECT_TRUE(out == count || out.ends_with(std::string("\n") + count)) << out;
  }
}

}  // namespace
}  // namespace pagemill::magick
