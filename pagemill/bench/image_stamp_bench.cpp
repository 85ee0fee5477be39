// Stamping and saving images through ImageMagick 6, each against a plain convert that
// draws the same text on the same file: the yardstick a stamp should stay within twice
// of. The images are made here: a 1-bit palette letter page, small palette frames by
// the ten and thirty, and 300-dpi letter scans in RGB and Group 4. After the timed runs
// the last save is undone and must give back the original's bytes.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pagemill/src/magick/imagesave.h"
#include "pagemill/src/magick/imagestamp.h"
#include "pagemill/src/magick/imageundo.h"
#include "platform/src/process.h"
#include "protocol/src/os_string.h"
#include "test_support/scratch.h"

namespace pagemill::magick {
namespace {

namespace fs = std::filesystem;

const fs::path kMagickHome = "/usr/bin";
const fs::path kFont = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
constexpr const char* kText = "ABC0000001";

struct Kind {
  const char* name;
  std::vector<std::string> picture;  // convert's arguments that make it, before the output
  const char* compression;
};

std::vector<std::string> letter_scan() {
  return {"-size", "2550x3300", "xc:white", "-fill", "black", "-font", kFont.string(), "-pointsize", "40",
          "-annotate", "+200+400", "Lorem ipsum dolor sit amet", "-draw", "rectangle 200,600 2300,640",
          "-units", "PixelsPerInch", "-density", "300"};
}

std::vector<std::string> with(std::vector<std::string> picture, const std::vector<std::string>& more) {
  picture.insert(picture.end(), more.begin(), more.end());
  return picture;
}

std::vector<std::string> small_palette_frames(int count) {
  return {"-size", "600x800", "xc:white", "-fill", "rgb(40,90,160)", "-draw", "rectangle 50,50 300,200",
          "-units", "PixelsPerInch", "-density", "100", "-duplicate", std::to_string(count - 1),
          "-type", "Palette", "-compress", "LZW"};
}

const Kind kKinds[] = {
    {"palette_letter_1bit", with(letter_scan(), {"-monochrome", "-type", "Palette", "-compress", "LZW"}), "LZW"},
    {"palette_10_frames", small_palette_frames(10), "LZW"},
    {"palette_30_frames", small_palette_frames(30), "LZW"},
    {"rgb_letter", with(letter_scan(), {"-type", "TrueColor", "-compress", "LZW"}), "LZW"},
    {"group4_letter", with(letter_scan(), {"-monochrome", "-compress", "Group4"}), "Group4"},
};

bool run(const fs::path& program, std::vector<std::string> arguments) {
  const auto result = platform::run_capturing_output(
      platform::Command{program, std::move(arguments), platform::Environment::of_current_process()});
  return result.ok() && result->success();
}

// A scratch folder that holds the image and the server's data folder, where its undo
// copies go.
class BenchScratch {
 public:
  BenchScratch() {
    ::setenv("MAGICK_HOME", kMagickHome.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
  }
  fs::path operator/(const std::string& name) const { return folder_ / name; }

 private:
  test_support::ScratchFolder folder_;
};

numbrell::StampRequest request_for(const fs::path& image, int frames) {
  numbrell::StampRequest request;
  request.set_allocated_file_path(protocol::os_string_box_from_path(image).release());
  request.set_font("Helvetica");
  for (int i = 0; i < frames; ++i) {
    numbrell::StampSpec& spec = *request.add_stamp_specs();
    spec.set_text(kText);
    spec.set_location(numbrell::BottomRight);
    spec.set_font_size_in_points(12);
    spec.set_distance_in_points(10);
  }
  return request;
}

common::FontMap liberation_sans() {
  common::FontMap fonts;
  fonts.ttf_paths["Helvetica"] = kFont;
  return fonts;
}

void stamp_and_save_image(benchmark::State& state) {
  const Kind& kind = kKinds[state.range(0)];
  state.SetLabel(kind.name);
  const BenchScratch scratch;
  const fs::path made = scratch / "made.tif";
  const fs::path image = scratch / "image.tif";
  if (!run(kMagickHome / "convert", with(kind.picture, {made.string()}))) {
    state.SkipWithError("convert could not make the image");
    return;
  }
  const std::string original = test_support::read_file(made);
  const common::FontMap fonts = liberation_sans();
  for (auto _ : state) {
    state.PauseTiming();
    test_support::write_file(image, original);
    state.ResumeTiming();
    auto stamped = stamp_image(request_for(image, 30), fonts);
    if (!stamped.ok()) {
      state.SkipWithError(stamped.error().text().c_str());
      return;
    }
    if (!save_image(std::move(std::get<common::PendingSave::Image>(stamped.value().pending.result)), {}).ok()) {
      state.SkipWithError("the save failed");
      return;
    }
  }
  if (!undo_image(image).ok() || test_support::read_file(image) != original)
    state.SkipWithError("the last save was not undone to the original's bytes");
}

// The same text drawn by one convert at the same place on every frame, written with
// the same compression.
void plain_convert(benchmark::State& state) {
  const Kind& kind = kKinds[state.range(0)];
  state.SetLabel(kind.name);
  const BenchScratch scratch;
  const fs::path made = scratch / "made.tif";
  if (!run(kMagickHome / "convert", with(kind.picture, {made.string()}))) {
    state.SkipWithError("convert could not make the image");
    return;
  }
  const std::vector<std::string> arguments = {made.string(), "-font", kFont.string(), "-fill", "black",
                                              "-pointsize", "50", "-gravity", "southeast", "-annotate", "+42+42",
                                              kText, "-compress", kind.compression, (scratch / "out.tif").string()};
  for (auto _ : state)
    if (!run(kMagickHome / "convert", arguments)) {
      state.SkipWithError("convert failed");
      return;
    }
}

BENCHMARK(stamp_and_save_image)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(plain_convert)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace pagemill::magick
