// Counting the frames of a 60-page 300-dpi Group 4 scan: identify pings the frames,
// where a full decode (shown for comparison) reads every pixel of every page.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pagemill/src/magick/identify.h"
#include "pagemill/src/magick/image_pages.h"
#include "pagemill/src/magick/runner.h"
#include "platform/src/process.h"

namespace {

namespace fs = std::filesystem;

// True only when the program could be started and then reported success; its captured output is
// dropped.
bool run(const fs::path& program, std::vector<std::string> arguments, const platform::Environment& environment) {
  const auto result = platform::run_capturing_output({program, std::move(arguments), environment});
  return result.ok() && result->success();
}

// The scan, made once per process in a folder removed at exit.
class Scan {
 public:
  Scan() {
    std::string pattern = (fs::temp_directory_path() / "pagemill-bench-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place and creates the folder, which is why the pattern is a
    // mutable string.
    folder_ = ::mkdtemp(pattern.data());
    const int width = 2550;
    const int height = 3300;
    std::string pbm = "P4\n" + std::to_string(width) + " " + std::to_string(height) + "\n";
    // Each P4 row takes (2550 + 7) / 8 = 319 bytes; rows whose y modulo 200 is below 10 are all
    // set bits, giving a 10-row band every 200 rows.
    for (int y = 0; y < height; ++y) pbm.append((width + 7) / 8, y % 200 < 10 ? '\xff' : '\0');
    std::ofstream(folder_ / "page.pbm", std::ios::binary) << pbm;
    const platform::Environment environment = platform::Environment::of_current_process();
    // The bitmap becomes a single Group 4 TIFF page at 300 dpi.
    run("/usr/bin/ppm2tiff", {"-c", "g4", "-R", "300", (folder_ / "page.pbm").string(), (folder_ / "page.tif").string()},
        environment);
    // tiffcp takes the output last, after sixty copies of the page, which join into the 60-frame
    // scan.
    std::vector<std::string> pages(60, (folder_ / "page.tif").string());
    pages.push_back(path().string());
    run("/usr/bin/tiffcp", pages, environment);
  }
  // The folder and all within it are removed when the static instance is destroyed at exit.
  ~Scan() { fs::remove_all(folder_); }
  fs::path path() const { return folder_ / "scan.tif"; }

 private:
  fs::path folder_;
};

const Scan& scan() {
  // Built on the first call and shared by both benchmarks afterwards.
  static const Scan instance;
  return instance;
}

void BM_CountFramesByPing(benchmark::State& state) {
  ::setenv("MAGICK_HOME", "/usr/bin", 0);
  for (auto _ : state) {
    const auto count = pagemill::magick::count_image_pages(scan().path());
    // A failed count, or any count other than sixty, marks the run as failed.
    if (!count.ok() || count.value().count != 60) state.SkipWithError("count failed");
  }
}
BENCHMARK(BM_CountFramesByPing)->Unit(benchmark::kMillisecond);

void BM_FullDecodeForComparison(benchmark::State& state) {
  // Under our policy, as Debian's stock limits refuse this decode outright.
  const platform::Environment environment = pagemill::magick::magick_environment(
      platform::Environment::of_current_process(), pagemill::magick::policy_dir());
  for (auto _ : state) {
    // The format prints compression, width and height for each frame, one line per frame.
    if (!run("/usr/bin/identify", {"-format", "%C %w %h\\n", scan().path().string()}, environment))
      state.SkipWithError("identify failed");
  }
}
// A single iteration times one full decode pass.
BENCHMARK(BM_FullDecodeForComparison)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
