// Whether a TIFF frame's header shows every pixel opaque, for each way a writer gives a
// frame its samples: when in doubt, the frame counts as one that may be transparent.
#include <fcntl.h>
#include <gtest/gtest.h>

#include "pagemill/src/magick/tiff_frame_samples.h"
#include "pagemill/tests/magick_image_fixtures.h"
#include "platform/src/unique_fd.h"

namespace pagemill::magick {
namespace {

namespace fs = std::filesystem;
using testing::convert;

// The frames' answers in order, 1 for opaque, 0 for may be transparent, up to the first
// directory that cannot be read.
std::vector<int> opaque_frames(const fs::path& image) {
  const platform::UniqueFd fd(::open(image.c_str(), O_RDONLY | O_CLOEXEC));
  std::vector<int> answers;
  for (std::optional<TiffDirectory> frame = TiffDirectory::first(fd.get()); frame; frame = frame->next()) {
    const std::optional<TiffFrameSamples> samples = read_tiff_frame_samples(*frame);
    EXPECT_TRUE(samples.has_value());
    answers.push_back(samples && samples->opaque);
  }
  return answers;
}

// A frame of 40x30 pixels, half of it transparent red where it has alpha.
std::vector<std::string> frame(std::vector<std::string> form) {
  std::vector<std::string> arguments = {"(", "-size", "40x30", "xc:white", "-fill", "rgba(255,0,0,0)", "-draw",
                                        "rectangle 0,0 19,29"};
  arguments.insert(arguments.end(), form.begin(), form.end());
  arguments.emplace_back(")");
  return arguments;
}

// A type is a setting of the whole file's writing; alpha is each frame's own.
const std::vector<std::string> kRgb = {"-alpha", "off"};
const std::vector<std::string> kRgba = {"-alpha", "set"};

TEST(TiffFrameSamples, OnlyAFrameWithoutAnExtraSampleIsOpaque) {
  testing::ImageScratch scratch;
  const fs::path made = scratch.file("made.tif");
  const fs::path image = scratch.file("frames.tif");
  fs::create_directories(image.parent_path());
  const struct {
    const char* name;
    std::vector<std::vector<std::string>> frames;
    std::vector<std::string> writing;
    std::vector<int> opaque;
  } cases[] = {
      {"RGB", {kRgb}, {"-compress", "LZW"}, {1}},
      {"RGB with associated alpha", {{"-alpha", "set", "-type", "TrueColorAlpha"}}, {"-define", "tiff:alpha=associated"}, {0}},
      {"RGB with unassociated alpha", {kRgba}, {"-define", "tiff:alpha=unassociated"}, {0}},
      {"RGB with an extra sample of unspecified meaning", {kRgba}, {"-define", "tiff:alpha=unspecified"}, {0}},
      {"grey", {{"-alpha", "off", "-type", "Grayscale"}}, {}, {1}},
      {"grey with alpha", {{"-alpha", "on", "-type", "GrayscaleAlpha"}}, {}, {0}},
      {"palette", {{"-alpha", "off", "-type", "Palette"}}, {"-compress", "LZW"}, {1}},
      {"bilevel Group 4", {{"-alpha", "off", "-monochrome"}}, {"-compress", "Group4"}, {1}},
      {"CMYK", {{"-alpha", "off", "-colorspace", "CMYK"}}, {}, {0}},
      {"JPEG-compressed YCbCr", {kRgb}, {"-compress", "JPEG", "-define", "tiff:photometric=ycbcr"}, {1}},
      {"one frame of three with alpha", {kRgb, kRgba, {"-alpha", "off", "-colorspace", "Gray"}}, {}, {1, 0, 1}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments;
    for (const std::vector<std::string>& form : c.frames) {
      const std::vector<std::string> one = frame(form);
      arguments.insert(arguments.end(), one.begin(), one.end());
    }
    arguments.insert(arguments.end(), c.writing.begin(), c.writing.end());
    arguments.push_back(made.string());
    convert(arguments);
    // Classic TIFF and BigTIFF in either byte order, as tiffcp copies it.
    for (const std::vector<std::string>& copy : {std::vector<std::string>{"-L"}, {"-B"}, {"-8", "-L"}, {"-8", "-B"}}) {
      SCOPED_TRACE(std::string(c.name) + " " + copy.front() + copy.back());
      std::vector<std::string> tiffcp = copy;
      tiffcp.insert(tiffcp.end(), {made.string(), image.string()});
      fs::remove(image);
      testing::run_tool("/usr/bin/tiffcp", tiffcp);
      EXPECT_EQ(opaque_frames(image), c.opaque);
    }
  }
}

}  // namespace
}  // namespace pagemill::magick
