#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/src/process.h"
#include "support/src/result.h"

namespace pagemill::magick {

// Where ImageMagick lives, found through MAGICK_HOME only (never PATH).
struct MagickInstallation {
  enum class Kind {
    Magick,       // MAGICK_HOME/magick: ImageMagick 7, run with our arguments as they stand
    ConvertSix,   // MAGICK_HOME/convert and identify: ImageMagick 6, through the adapter
  };
  Kind kind;
  std::filesystem::path home;
};

// Fails with a text naming what is missing when MAGICK_HOME is unset or empty, or when
// it holds neither magick nor both convert and identify.
support::Result<MagickInstallation> locate_magick(const platform::Environment& environment);

// The child's environment: ours, plus our policy through MAGICK_CONFIGURE_PATH unless
// the user chose a configuration folder.
platform::Environment magick_environment(platform::Environment environment,
                                         const std::filesystem::path& policy_dir);

// The folder that holds our policy.xml, beside the program.
std::filesystem::path policy_dir();

// The command that carries out `arguments`, written as for ImageMagick 7's magick:
// "identify" followed by its options, or "-script" and a script file. For ImageMagick 6
// the script file is read and its tokens become convert's arguments.
support::Result<platform::Command> magick_command(const MagickInstallation& installation,
                                                  const std::vector<std::string>& arguments,
                                                  platform::Environment environment);

// How long one ImageMagick run may take before it is killed, so that no image holds the
// one-threaded server without end. A stamping script gets more time the more frames
// and pixels it works on. Tests lower the limits.
struct MagickTimeLimits {
  std::chrono::milliseconds identify{60'000};  // reading frames or comments
  std::chrono::milliseconds script{60'000};
  std::chrono::milliseconds script_per_frame{10'000};
  std::chrono::milliseconds script_per_megapixel{1'000};

  std::chrono::milliseconds for_script(std::size_t frames, double pixels) const;
};

// What ImageMagick said on its error output, fit for a client's message and the log:
// its first non-empty lines joined by "; ", cut to a few hundred characters, with
// every byte that is not printable ASCII shown as "?". Empty when it said nothing.
std::string error_excerpt(std::string_view error_output);

// `what`, followed by ": " and the excerpt of the run's error output when there is one.
std::string describe_failed_run(std::string what, const platform::CompletedProcess& run);

// Whether a failed run's error output tells of a limit of ImageMagick's own that a valid
// file meets, rather than of a fault of the file: ImageMagick 6 reads some tiled frames
// (CMYK ones compressed as JPEG among them) as if they were in strips.
bool names_a_magick_limit(std::string_view error_output);

// An identify that failed on `image`: UnknownFileFormat, in ImageMagick's own words.
support::ErrorChain identify_failure(const std::filesystem::path& image, const platform::CompletedProcess& run);

// Runs ImageMagick from this process's MAGICK_HOME to its end, or until the time limit
// kills it, handing it `passed_fds` as its descriptors 3, 4, ... A program that cannot
// be started, or that was killed, is an IoError in the chain; the exit status is left
// to the caller.
support::Result<platform::CompletedProcess> run_magick(const std::vector<std::string>& arguments,
                                                       std::chrono::milliseconds time_limit,
                                                       const std::vector<int>& passed_fds = {});

}  // namespace pagemill::magick
