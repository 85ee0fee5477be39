// Stamping and saving an image through ImageMagick 6, beside a bare convert -annotate
// of the same image, which is the least any stamp can cost: a 300-dpi letter JPEG and a
// twenty-page Group 4 scan. PAGEMILL_BENCH_IMAGE names an image made beforehand, so that
// a whole-process timing holds the stamp alone; without it the images are made here.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pagemill/src/magick/imagesave.h"
#include "pagemill/src/magick/imagestamp.h"
#include "platform/src/process.h"
#include "protocol/src/os_string.h"
#include "support/src/log.h"

namespace {

namespace fs = std::filesystem;

// The face behind the stamp's Helvetica and behind the bare convert run, so both draw with the
// same font.
const fs::path kFont = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";

// The child gets the current process's environment, including what Folder set. The result is true
// only if the program started and reported success; its captured output is not looked at.
bool run(const fs::path& program, std::vector<std::string> arguments) {
  const auto result =
      platform::run_capturing_output({program, std::move(arguments), platform::Environment::of_current_process()});
  return result.ok() && result->success();
}

// Held in memory so each iteration can rewrite the stamped copy without reading the source again.
std::string bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A folder for the run's images, undo copies and temporary files, removed at exit.
class Folder {
 public:
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "pagemill-bench-XXXXXX").string();
    // mkdtemp fills in the XXXXXX and creates the folder.
    path_ = ::mkdtemp(pattern.data());
    fs::create_directories(path_ / "tmp");
    ::setenv("MAGICK_HOME", "/usr/bin", 0);
    ::setenv("XDG_DATA_HOME", path_.c_str(), 1);
    ::setenv("TMPDIR", (path_ / "tmp").c_str(), 1);
    ::setenv("PAGEMILL_LOG", "warn", 1);
    // Called after PAGEMILL_LOG is set, so logging starts at warn.
    support::init_logging();
  }
  ~Folder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

const Folder& folder() {
  // Made on the first call and destroyed at exit, which removes every image and temporary file of
  // the run.
  static const Folder instance;
  return instance;
}

fs::path letter_jpeg() {
  const fs::path made = folder().path() / "letter.jpg";
  // Made once per run and reused after that. At 2550x3300 pixels and 300 dpi the page is 8.5 by 11
  // inches. The path is returned whether or not convert succeeded.
  if (!fs::exists(made))
    run("/usr/bin/convert", {"-size", "2550x3300", "xc:white", "-fill", "gray40", "-draw", "rectangle 300,300 2250,900",
                             "-units", "PixelsPerInch", "-density", "300", "-quality", "85", made.string()});
  return made;
}

fs::path group4_scan() {
  const fs::path made = folder().path() / "scan.tif";
  if (fs::exists(made)) return made;
  const int width = 2550;
  const int height = 3300;
  std::string pbm = "P4\n" + std::to_string(width) + " " + std::to_string(height) + "\n";
  // P4 packs 8 pixels a byte, with rows padded: (2550 + 7) / 8 = 319 bytes. A set bit is black, so
  // rows with y % 200 < 10 make 10-row bands at y = 0, 200, …, 3200: 17 bands.
  for (int y = 0; y < height; ++y) pbm.append((width + 7) / 8, y % 200 < 10 ? '\xff' : '\0');
  std::ofstream(folder().path() / "page.pbm", std::ios::binary) << pbm;
  run("/usr/bin/ppm2tiff",
      {"-c", "g4", "-R", "300", (folder().path() / "page.pbm").string(), (folder().path() / "page.tif").string()});
  // tiffcp takes its inputs first and its output last: twenty copies of the page become the twenty
  // frames of scan.tif.
  std::vector<std::string> pages(20, (folder().path() / "page.tif").string());
  pages.push_back(made.string());
  run("/usr/bin/tiffcp", pages);
  return made;
}

// The image of this run: the one named by PAGEMILL_BENCH_IMAGE, else the given one.
fs::path image_or(fs::path (*make)()) {
  const char* named = std::getenv("PAGEMILL_BENCH_IMAGE");
  (void)folder();
  return named != nullptr ? fs::path(named) : make();
}

void stamp_and_save(benchmark::State& state, fs::path (*make)()) {
  const fs::path source = image_or(make);
  const std::string original = bytes_of(source);
  const fs::path image = folder().path() / ("stamped" + source.extension().string());
  numbrell::StampRequest request;
  request.set_allocated_file_path(protocol::os_string_box_from_path(image).release());
  request.set_font("Helvetica");
  // Texts run from "ABC" + "1000001".substr(1) = ABC000001 to ABC000020.
  for (int frame = 1; frame <= 20; ++frame) {
    numbrell::StampSpec& spec = *request.add_stamp_specs();
    spec.set_text("ABC" + std::to_string(1000000 + frame).substr(1));
    spec.set_location(numbrell::BottomRight);
    spec.set_font_size_in_points(12);
    spec.set_distance_in_points(10);
  }
  pagemill::common::FontMap fonts;
  fonts.ttf_paths["Helvetica"] = kFont;

  for (auto _ : state) {
    state.PauseTiming();
    // Untimed and done before every stamp, so each one starts from the unstamped original and not
    // from the last result.
    std::ofstream(image, std::ios::binary) << original;
    state.ResumeTiming();
    auto stamped = pagemill::magick::stamp_image(request, fonts);
    if (!stamped.ok()) {
      state.SkipWithError(stamped.error().text().c_str());
      break;
    }
    // std::get throws if the pending save holds another alternative. It is moved out so save_image
    // takes it over.
    auto pending = std::move(std::get<pagemill::common::PendingSave::Image>(stamped.value().pending.result));
    if (!pagemill::magick::save_image(std::move(pending), {}).ok()) {
      state.SkipWithError("the save failed");
      break;
    }
  }
}

// What convert alone needs to draw one stamp on every frame and write the file.
void bare_convert(benchmark::State& state, fs::path (*make)()) {
  const fs::path source = image_or(make);
  const fs::path output = folder().path() / ("bare" + source.extension().string());
  for (auto _ : state) {
    // These values match the stamp: 12 pt at 300 dpi is 12 / 72 × 300 = 50 px, and a 10 pt
    // distance is 41.67 px, taken as 41.
    if (!run("/usr/bin/convert", {source.string(), "-font", kFont.string(), "-fill", "black", "-pointsize", "50",
                                  "-gravity", "southeast", "-annotate", "+41+41", "ABC000001", output.string()}))
      state.SkipWithError("convert failed");
  }
}

// Real time, because convert and tiffcp work in child processes whose time this process's CPU
// clock would not show.
BENCHMARK_CAPTURE(stamp_and_save, letter_jpeg, letter_jpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(bare_convert, letter_jpeg, letter_jpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(stamp_and_save, group4_scan, group4_scan)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(bare_convert, group4_scan, group4_scan)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
