/*
 * Finds ImageMagick through MAGICK_HOME, shapes a command for either the single magick program or
 * the convert and identify pair, and runs it with a time limit. run_magick chains the steps in
 * order: locate_magick picks the installation kind, magick_environment adds the policy folder,
 * magick_command rewrites the arguments, and platform::run_capturing_output runs the result with
 * the passed descriptors. For the convert and identify pair, a "-script" argument is read and
 * tokenized here, because its tokens become convert's arguments. The other helpers scale time
 * limits by frames and megapixels and turn a failed run's error output into a short printable
 * excerpt.
 */
#include "pagemill/src/magick/runner.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <system_error>

#include "pagemill/src/magick/script_tokens.h"
#include "pagemillcore/src/answers/failure.h"
#include "support/src/log.h"

namespace pagemill::magick {

using pagemillcore::answers::Refusal;

namespace {

constexpr const char* kRunnerTarget = "pagemill::magick";

// At most three non-blank lines are gathered, and gathering stops once the excerpt has passed 300
// characters; the final text is then cut to 300 characters plus "...".
constexpr std::size_t kExcerptLines = 3;
constexpr std::size_t kExcerptLength = 300;

// Any error from the file system, such as a missing folder or a denied permission, counts as "not
// a file" rather than failing.
bool is_file(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

support::IoResult<std::string> read_whole_file(const std::filesystem::path& path) {
  // O_CLOEXEC keeps this descriptor from being inherited across exec by a child started while it
  // is open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return support::IoError::from_errno(errno);
  std::string content;
  char buffer[8192];
  while (true) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    // A read interrupted by a signal is retried rather than reported.
    if (count < 0 && errno == EINTR) continue;
    // A count of 0 is end of file and returns the content; a negative count returns its errno. The
    // descriptor is closed on both paths before returning.
    if (count <= 0) {
      const int error = count < 0 ? errno : 0;
      ::close(fd);
      if (error != 0) return support::IoError::from_errno(error);
      return content;
    }
    content.append(buffer, static_cast<std::size_t>(count));
  }
}

// ImageMagick 6 has no script reader and its identify decodes every pixel unless told
// to ping; convert needs an output, and the script's own -write makes that output
// superfluous.
support::Result<platform::Command> command_for_six(const std::filesystem::path& home,
                                                   const std::vector<std::string>& arguments,
                                                   platform::Environment environment) {
  // For example {"identify", "-format", "%n", "a.tif"} becomes identify -quiet -ping -format %n
  // a.tif, with the leading "identify" word dropped.
  if (!arguments.empty() && arguments.front() == "identify") {
    std::vector<std::string> identify = {"-quiet", "-ping"};
    identify.insert(identify.end(), arguments.begin() + 1, arguments.end());
    return platform::Command{home / "identify", std::move(identify), std::move(environment)};
  }
  std::vector<std::string> convert = {"-respect-parentheses"};
  // Only exactly two arguments starting with "-script" are read as a script; any other argument
  // list is handed to convert unchanged after -respect-parentheses.
  if (arguments.size() == 2 && arguments.front() == "-script") {
    const std::string script = TRY_CONTEXT("reading ImageMagick script " + arguments[1],
                                           read_whole_file(arguments[1]));
    // Tokenizing errors, such as an unterminated quote, carry the script's path as context.
    std::vector<std::string> tokens = TRY_CONTEXT(arguments[1], tokenize_script(script));
    convert.insert(convert.end(), tokens.begin(), tokens.end());
    convert.emplace_back("null:");
  } else {
    convert.insert(convert.end(), arguments.begin(), arguments.end());
  }
  return platform::Command{home / "convert", std::move(convert), std::move(environment)};
}

}  // namespace

support::Result<MagickInstallation> locate_magick(const platform::Environment& environment) {
  const std::optional<std::string> home = environment.get("MAGICK_HOME");
  // A set but empty MAGICK_HOME is refused the same way as an unset one.
  if (!home || home->empty())
    return support::ErrorChain::message(
        "Set the environment variable MAGICK_HOME to your local ImageMagick home directory.");
  const std::filesystem::path folder(*home);
  // When magick and convert and identify are all present, magick wins.
  if (is_file(folder / "magick")) return MagickInstallation{MagickInstallation::Kind::Magick, folder};
  if (is_file(folder / "convert") && is_file(folder / "identify"))
    return MagickInstallation{MagickInstallation::Kind::ConvertSix, folder};
  return support::ErrorChain::message("MAGICK_HOME and magick not found: " + folder.string() +
                                      " holds neither magick nor convert and identify.");
}

platform::Environment magick_environment(platform::Environment environment,
                                         const std::filesystem::path& policy_folder) {
  // A MAGICK_CONFIGURE_PATH that is already present, even an empty one, is left as it stands.
  if (!environment.get("MAGICK_CONFIGURE_PATH")) {
    // A missing policy.xml only logs a warning, and the run goes on without the variable.
    if (is_file(policy_folder / "policy.xml"))
      environment.set("MAGICK_CONFIGURE_PATH", policy_folder.string());
    else
      support::log_warn(kRunnerTarget, "{} is missing; ImageMagick runs under its stock policy",
                        (policy_folder / "policy.xml").string());
  }
  return environment;
}

std::filesystem::path policy_dir() { return platform::executable_dir() / "magick"; }

support::Result<platform::Command> magick_command(const MagickInstallation& installation,
                                                  const std::vector<std::string>& arguments,
                                                  platform::Environment environment) {
  // With magick, the arguments pass through unchanged; a "-script" argument is not read here.
  if (installation.kind == MagickInstallation::Kind::Magick)
    return platform::Command{installation.home / "magick", arguments, std::move(environment)};
  return command_for_six(installation.home, arguments, std::move(environment));
}

std::chrono::milliseconds MagickTimeLimits::for_script(std::size_t frames, double pixels) const {
  // Pixels are rounded up to whole megapixels and capped at 1e9 so the cast stays in range. With
  // the default limits, 3 frames of 2.5e6 pixels give 60000 + 3 × 10000 + 3 × 1000 = 93000 ms.
  const auto megapixels = static_cast<std::int64_t>(std::min(std::ceil(pixels / 1e6), 1e9));
  return script + script_per_frame * static_cast<std::int64_t>(frames) + script_per_megapixel * megapixels;
}

std::string error_excerpt(std::string_view error_output) {
  std::string excerpt;
  std::size_t lines = 0;
  while (!error_output.empty() && lines < kExcerptLines && excerpt.size() <= kExcerptLength) {
    // When no line feed remains, find returns npos and the line runs to the end of the output.
    const std::size_t end = std::min(error_output.find('\n'), error_output.size());
    std::string line;
    for (const char c : error_output.substr(0, end)) {
      // Tabs become blanks and carriage returns are dropped. Every other byte outside ' '..'~',
      // including bytes of 128 and above, becomes '?'.
      if (c == '\t')
        line += ' ';
      else if (c != '\r')
        line += c >= ' ' && c <= '~' ? c : '?';
    }
    // Capped at the size, so a last line without a line feed empties the view instead of running
    // past it.
    error_output.remove_prefix(std::min(end + 1, error_output.size()));
    // Blank lines are skipped and do not count toward the three. For example "error: a\n\n
    // \nwarn\tb\r\n" gives "error: a; warn b".
    if (line.find_first_not_of(' ') == std::string::npos) continue;
    excerpt += (lines++ == 0 ? "" : "; ") + line;
  }
  if (excerpt.size() > kExcerptLength) excerpt = excerpt.substr(0, kExcerptLength) + "...";
  return excerpt;
}

std::string describe_failed_run(std::string what, const platform::CompletedProcess& run) {
  const std::string excerpt = error_excerpt(run.error_output);
  // When the error output held only blank lines, the caller's text stands alone with no trailing
  // ": ".
  return excerpt.empty() ? what : what + ": " + excerpt;
}

bool names_a_magick_limit(std::string_view error_output) {
  // Only this one message is recognized; any other failure counts as a fault of the file.
  return error_output.find("Can not read scanlines from a tiled image") != std::string_view::npos;
}

support::ErrorChain identify_failure(const std::filesystem::path& image, const platform::CompletedProcess& run) {
  return support::ErrorChain(Refusal(Refusal::Kind::UnknownFileFormat))
      .context(describe_failed_run("ImageMagick could not identify " + image.string(), run));
}

support::Result<platform::CompletedProcess> run_magick(const std::vector<std::string>& arguments,
                                                       std::chrono::milliseconds time_limit,
                                                       const std::vector<int>& passed_fds) {
  // MAGICK_HOME is looked up afresh on every run, so a change to this process's environment takes
  // effect on the next call.
  const platform::Environment own = platform::Environment::of_current_process();
  const MagickInstallation installation = TRY(locate_magick(own));
  platform::Command command = TRY(magick_command(installation, arguments, magick_environment(own, policy_dir())));
  // The descriptors are attached after the command is built, because magick_command knows nothing
  // of them.
  command.passed_fds = passed_fds;
  support::log_debug(kRunnerTarget, "running {} with {} arguments", command.program.string(),
                     command.arguments.size());
  return TRY_CONTEXT("running " + command.program.string(),
                     platform::run_capturing_output(command, time_limit));
}

}  // namespace pagemill::magick
