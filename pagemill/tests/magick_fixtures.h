#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "pagemill/tests/undo_scratch.h"
#include "platform/src/process.h"
#include "test_support/scoped_env.h"

namespace pagemill::magick::testing {

using test_support::read_file;
using test_support::ScratchFolder;
using test_support::write_file;
using test_support::ScopedEnv;

// Debian's ImageMagick 6, as scripts/install-deps installs it.
inline const std::filesystem::path kSystemMagickHome = "/usr/bin";


// Runs a tool of the test setup and expects it to succeed; returns its output.
inline std::string run_tool(const std::filesystem::path& program, std::vector<std::string> arguments) {
  const auto result = platform::run_capturing_output(
      platform::Command{program, std::move(arguments), platform::Environment::of_current_process()});
  EXPECT_TRUE(result.ok() && result->success()) << program;
  return result.ok() ? result->output : std::string();
}

// A MAGICK_HOME whose programs are this test program under other names. Started as
// "magick", "convert" or "identify" it prints what NUMBRELL_FAKE_MAGICK_OUTPUT holds, or
// else its arguments each followed by a NUL, and exits with NUMBRELL_FAKE_MAGICK_EXIT.
class FakeMagickHome {
 public:
  explicit FakeMagickHome(std::vector<std::string> programs);

  const std::filesystem::path& path() const { return folder_.path(); }

 private:
  ScratchFolder folder_;
  ScopedEnv home_;
};

// The arguments a fake program printed.
std::vector<std::string> fake_arguments(const std::string& output);

}  // namespace pagemill::magick::testing

namespace pagemill::magick::testing {

// A bilevel page of width x height pixels as a Group 4 TIFF at the given resolution,
// made without ImageMagick (which needs seconds for a page this size).
void write_group4_page(const std::filesystem::path& path, int width, int height, int dpi);

// A JPEG carrying an EXIF Orientation tag (ImageMagick writes none of its own), of the
// picture that convert makes from `picture`.
void write_jpeg_with_exif_orientation(const std::filesystem::path& path, int orientation,
                                      std::vector<std::string> picture = {"-size", "20x30", "xc:white"});

}  // namespace pagemill::magick::testing
