// Which TIFF frames the header shows opaque, for each way a writer gives a frame its
// samples (in doubt, a frame counts as one that may be transparent), and what that
// spares: such a frame is stamped without the pass that lays the drawn frame on white,
// which changed nothing on it, so the file written without the pass must be the same to
// the byte. On a frame with alpha the pass does change pixels, which is why the header
// must say so plainly.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>

#include "pagemill/src/magick/identify.h"
#include "pagemill/src/magick/imagescript.h"
#include "pagemill/src/magick/imagestamp.h"
#include "pagemill/src/magick/runner.h"
#include "pagemill/src/magick/tiff_frame_samples.h"
#include "pagemill/tests/magick_image_fixtures.h"
#include "platform/src/unique_fd.h"

namespace pagemill::magick {
namespace {

namespace fs = std::filesystem;
using testing::convert;
using test_support::read_file;

const fs::path kFont = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";

// The frames' answers in order, up to the first directory that cannot be read.
std::vector<bool> opaque_frames(const fs::path& image) {
  const platform::UniqueFd fd(::open(image.c_str(), O_RDONLY | O_CLOEXEC));
  std::vector<bool> answers;
  for (std::optional<TiffDirectory> frame = TiffDirectory::first(fd.get()); frame; frame = frame->next()) {
    const std::optional<TiffFrameSamples> samples = read_tiff_frame_samples(*frame);
    EXPECT_TRUE(samples.has_value());
    answers.push_back(samples && samples->opaque);
  }
  return answers;
}

// Writes a TIFF of the frames that `frame` makes of each form, with `writing`'s settings.
void write_tiff(const fs::path& image, std::vector<std::string> (*frame)(const std::vector<std::string>&),
                const std::vector<std::vector<std::string>>& forms, const std::vector<std::string>& writing) {
  std::vector<std::string> arguments;
  for (const std::vector<std::string>& form : forms) {
    const std::vector<std::string> one = frame(form);
    arguments.insert(arguments.end(), one.begin(), one.end());
  }
  arguments.insert(arguments.end(), writing.begin(), writing.end());
  arguments.push_back(image.string());
  convert(arguments);
}

// A white frame of 40x30 pixels with a red half; `form` gives its samples.
std::vector<std::string> small_frame(const std::vector<std::string>& form) {
  std::vector<std::string> arguments = {"(", "-size", "40x30", "xc:white", "-fill", "red", "-draw", "rectangle 0,0 19,29"};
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
    std::vector<bool> opaque;
  } cases[] = {
      {"RGB", {kRgb}, {"-compress", "LZW"}, {true}},
      {"RGB with associated alpha",
       {{"-alpha", "set", "-type", "TrueColorAlpha"}},
       {"-define", "tiff:alpha=associated"},
       {false}},
      {"RGB with unassociated alpha", {kRgba}, {"-define", "tiff:alpha=unassociated"}, {false}},
      {"RGB with an extra sample of unspecified meaning", {kRgba}, {"-define", "tiff:alpha=unspecified"}, {false}},
      {"grey", {{"-alpha", "off", "-type", "Grayscale"}}, {}, {true}},
      {"grey with alpha", {{"-alpha", "on", "-type", "GrayscaleAlpha"}}, {}, {false}},
      {"palette", {{"-alpha", "off", "-type", "Palette"}}, {"-compress", "LZW"}, {true}},
      {"bilevel Group 4", {{"-alpha", "off", "-monochrome"}}, {"-compress", "Group4"}, {true}},
      {"CMYK", {{"-alpha", "off", "-colorspace", "CMYK"}}, {}, {false}},
      {"JPEG-compressed YCbCr", {kRgb}, {"-compress", "JPEG", "-define", "tiff:photometric=ycbcr"}, {true}},
      {"one frame of three with alpha", {kRgb, kRgba, {"-alpha", "off", "-colorspace", "Gray"}}, {}, {true, false, true}},
  };
  for (const auto& c : cases) {
    write_tiff(made, small_frame, c.frames, c.writing);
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

// A little-endian classic TIFF of one directory whose entries each hold one SHORT (type
// 3) in place, or none when `count` is 0; no pixels, which the header reader never reads.
struct CraftedEntry {
  std::uint16_t tag;
  std::uint16_t value;
  std::uint32_t count = 1;
};

std::string crafted_tiff(const std::vector<CraftedEntry>& entries) {
  std::string bytes("II*\0\x08\0\0\0", 8);
  const auto put = [&](std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) bytes += static_cast<char>(value >> (8 * i) & 0xff);
  };
  put(entries.size(), 2);
  for (const CraftedEntry& entry : entries) {
    put(entry.tag, 2);
    put(3, 2);
    put(entry.count, 4);
    put(entry.value, 4);
  }
  put(0, 4);
  return bytes;
}

// What a header that lies or leaves things out is taken to say: opaque only when it
// names plainly a photometric interpretation and exactly its colour samples.
TEST(TiffFrameSamples, AHeaderThatDoesNotSayPlainlyMayBeTransparent) {
  testing::ImageScratch scratch;
  const fs::path image = scratch.file("crafted.tif");
  fs::create_directories(image.parent_path());
  const CraftedEntry width{256, 40};
  const CraftedEntry height{257, 30};
  const struct {
    const char* name;
    std::vector<CraftedEntry> entries;
    std::optional<bool> opaque;
  } cases[] = {
      {"RGB", {width, height, {262, 2}, {277, 3}}, true},
      {"grey without a sample count, which is one", {width, height, {262, 1}}, true},
      {"RGB of four samples without extra samples named", {width, height, {262, 2}, {277, 4}}, false},
      {"RGB with an extra sample of unspecified meaning", {width, height, {262, 2}, {277, 4}, {338, 0}}, false},
      {"extra samples named, none of them", {width, height, {262, 2}, {277, 3}, {338, 0, 0}}, false},
      {"no photometric interpretation", {width, height, {277, 1}}, false},
      {"separated inks", {width, height, {262, 5}, {277, 4}}, false},
      {"a log-encoded light", {width, height, {262, 32844}, {277, 1}}, false},
      {"the sample count given twice", {width, height, {262, 1}, {277, 1}, {277, 1}}, false},
      {"the photometric interpretation given twice", {width, height, {262, 1}, {262, 1}}, false},
      {"no width", {height, {262, 1}}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::write_file(image, crafted_tiff(c.entries));
    const platform::UniqueFd fd(::open(image.c_str(), O_RDONLY | O_CLOEXEC));
    const std::optional<TiffDirectory> frame = TiffDirectory::first(fd.get());
    ASSERT_TRUE(frame.has_value());
    const std::optional<TiffFrameSamples> samples = read_tiff_frame_samples(*frame);
    ASSERT_EQ(samples.has_value(), c.opaque.has_value());
    if (samples) {
      EXPECT_EQ(*samples, (TiffFrameSamples{40, 30, *c.opaque}));
    }
  }
}

// A 300-dpi page of 300x200 pixels with a colour block, and a dark band at its foot where
// a stamp at the bottom right lays its white ground; `form` gives its samples.
std::vector<std::string> page_frame(const std::vector<std::string>& form) {
  std::vector<std::string> arguments = {"(", "-size", "300x200", "xc:white", "-fill", "rgb(40,90,160)", "-draw",
                                        "rectangle 20,20 120,90", "-fill", "rgb(30,30,30)", "-draw",
                                        "rectangle 0,150 299,199", "-units", "PixelsPerInch", "-density", "300"};
  arguments.insert(arguments.end(), form.begin(), form.end());
  arguments.emplace_back(")");
  return arguments;
}

// The image stamped on every frame by the script, with each frame taken as known to be
// opaque or not; the written file's bytes.
std::string stamped(const fs::path& image, std::vector<PageInfo> frames, bool known_opaque, bool dodge,
                    const fs::path& output) {
  google::protobuf::RepeatedPtrField<numbrell::StampSpec> specs;
  for (PageInfo& frame : frames) {
    frame.known_opaque = known_opaque;
    numbrell::StampSpec& spec = *specs.Add();
    spec.set_text("ABC0000001");
    spec.set_location(numbrell::BottomRight);
    spec.set_font_size_in_points(6);
    spec.set_distance_in_points(4);
    spec.set_dodge(dodge);
  }
  const ImageStampJob job{"TIFF:" + image.string(), kFont.string(), "Helvetica", "image-0123456789.tif",
                          "TIFF:" + output.string(), ImageFormat::Tiff};
  const fs::path script = output.string() + ".script";
  test_support::write_file(script, image_stamp_script(job, frames, specs));
  const auto run = run_magick({"-script", script.string()}, std::chrono::seconds(60), {});
  EXPECT_TRUE(run.ok() && run->success()) << (run.ok() ? run->error_output : run.error().text());
  return read_file(output);
}

TEST(ImageOpaque, AnOpaqueFrameStampedWithoutThePassOnWhiteIsTheSameFile) {
  testing::ImageScratch scratch;
  const fs::path image = scratch.file("image.tif");
  fs::create_directories(image.parent_path());
  const std::vector<std::string> rgb = {"-alpha", "off", "-depth", "8"};
  const struct {
    const char* name;
    std::vector<std::vector<std::string>> pages;
    std::vector<std::string> writing;
    bool dodge = false;
  } cases[] = {
      {"RGB", {rgb}, {"-compress", "LZW"}},
      {"RGB grown for a dodging stamp", {rgb}, {"-compress", "LZW"}, true},
      {"RGB turned a quarter", {{"-alpha", "off", "-depth", "8", "-orient", "RightTop"}}, {"-compress", "LZW"}},
      {"grey", {{"-alpha", "off", "-colorspace", "Gray", "-depth", "8"}}, {"-compress", "Zip"}},
      {"palette", {{"-alpha", "off", "-type", "Palette"}}, {"-compress", "LZW"}},
      {"JPEG-compressed YCbCr", {rgb}, {"-compress", "JPEG", "-define", "tiff:photometric=ycbcr"}},
      {"16-bit RGB", {{"-alpha", "off", "-depth", "16"}}, {"-compress", "None"}},
      {"three frames", {rgb, {"-alpha", "off", "-colorspace", "Gray"}, rgb}, {"-compress", "LZW"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_tiff(image, page_frame, c.pages, c.writing);
    ASSERT_EQ(opaque_frames(image), std::vector<bool>(c.pages.size(), true));
    const auto frames = identify_pages(image);
    ASSERT_TRUE(frames.ok()) << frames.error().text();
    const std::string with_pass = stamped(image, frames.value(), false, c.dodge, scratch.file("with.tif"));
    const std::string without_pass = stamped(image, frames.value(), true, c.dodge, scratch.file("without.tif"));
    ASSERT_FALSE(with_pass.empty());
    EXPECT_TRUE(with_pass == without_pass) << "the files differ";
    for (std::size_t i = 0; i < c.pages.size(); ++i) {
      const std::string frame = "[" + std::to_string(i) + "]";
      EXPECT_EQ(testing::differing_pixels(scratch.file("with.tif").string() + frame,
                                          scratch.file("without.tif").string() + frame),
                0);
    }
  }
}

// Transparent red shows white after the pass and red without it: the header's word
// that a frame has alpha is what keeps the pass.
TEST(ImageOpaque, AFrameWithAlphaNeedsThePassOnWhite) {
  testing::ImageScratch scratch;
  const fs::path image = scratch.file("image.tif");
  fs::create_directories(image.parent_path());
  convert({"-size", "150x200", "xc:rgba(255,0,0,0)", "xc:white", "+append", "-units", "PixelsPerInch", "-density",
           "300", "-compress", "LZW", image.string()});
  ASSERT_EQ(opaque_frames(image), std::vector<bool>{false});
  const auto frames = identify_pages(image);
  ASSERT_TRUE(frames.ok()) << frames.error().text();
  stamped(image, frames.value(), false, false, scratch.file("with.tif"));
  stamped(image, frames.value(), true, false, scratch.file("without.tif"));
  EXPECT_GT(testing::differing_pixels(scratch.file("with.tif").string(), scratch.file("without.tif").string()), 1000);
}

// Through the stamping run itself: each frame's header decides whether the script lays
// that frame on white.
TEST(ImageOpaque, TheStampingRunLaysOnWhiteOnlyTheFramesThatMayBeTransparent) {
  testing::ImageScratch scratch;
  // A MAGICK_HOME whose convert notes its arguments, one a line, and runs Debian's.
  const fs::path home = scratch.file("magick");
  fs::create_directories(home);
  fs::create_symlink(testing::kSystemMagickHome / "identify", home / "identify");
  test_support::write_file(home / "convert", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.arguments\"\nexec " +
                                            (testing::kSystemMagickHome / "convert").string() + " \"$@\"\n");
  fs::permissions(home / "convert", fs::perms::owner_all);
  const testing::ScopedEnv magick_home("MAGICK_HOME", home.string());
  const fs::path image = scratch.file("image.tif");
  write_tiff(image, page_frame, {{"-alpha", "off"}, {"-alpha", "set"}, {"-alpha", "off", "-colorspace", "Gray"}},
             {"-compress", "LZW"});
  ASSERT_EQ(opaque_frames(image), (std::vector<bool>{true, false, true}));

  const auto stamped = stamp_image(testing::stamp_request(image, {{"A"}, {"B"}, {"C"}}),
                                   testing::ImageScratch::liberation_fonts());
  ASSERT_TRUE(stamped.ok()) << stamped.error().text();
  // What each frame's drawing leads to, from its text to its compression.
  std::istringstream arguments(read_file(home / "convert.arguments"));
  std::vector<bool> laid_on_white;
  bool in_frame = false;
  for (std::string argument; std::getline(arguments, argument);) {
    if (argument == "-annotate") {
      in_frame = true;
      laid_on_white.push_back(false);
    } else if (argument == "-compress") {
      in_frame = false;
    } else if (in_frame && argument == "remove") {
      laid_on_white.back() = true;
    }
  }
  EXPECT_EQ(laid_on_white, (std::vector<bool>{false, true, false}));
}

}  // namespace
}  // namespace pagemill::magick
