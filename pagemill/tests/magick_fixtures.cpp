/*
 * Builds the ImageMagick test fixtures. A static initializer turns the test binary itself into a
 * fake magick, convert or identify whenever it is started under one of those names. FakeMagickHome
 * produces that situation by pointing MAGICK_HOME at a scratch folder of symlinks to the binary,
 * and fake_arguments reads back what the fake echoed. The remaining helpers write real test images
 * with system tools: a banded Group 4 TIFF and a JPEG with an EXIF Orientation segment spliced in.
 */
#include "pagemill/tests/magick_fixtures.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace pagemill::magick::testing {
namespace {

// Runs before main: when started under a fake's name this program is that fake, and
// ends before any test machinery starts.
[[maybe_unused]] const bool kActsAsFake = [] {
  // /proc/self/cmdline holds the arguments, each ended by a NUL byte, so it is read whole in
  // binary mode and split at every NUL.
  std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
  const std::string all(std::istreambuf_iterator<char>(cmdline), {});
  std::vector<std::string> argv;
  for (std::size_t start = 0; start < all.size();) {
    const std::size_t end = all.find('\0', start);
    argv.push_back(all.substr(start, end - start));
    start = end == std::string::npos ? all.size() : end + 1;
  }
  // Only the file name of argv[0] is compared, so a symlink in any folder becomes the fake; under
  // any other name the lambda returns false and the tests run as usual.
  const std::string name = argv.empty() ? "" : std::filesystem::path(argv[0]).filename().string();
  if (name != "magick" && name != "convert" && name != "identify") return false;
  std::string output;
  if (const char* fixed = std::getenv("NUMBRELL_FAKE_MAGICK_OUTPUT")) {
    output = fixed;
  } else {
    // Each argument is followed by a NUL, so "identify -format" is printed as
    // "identify\0-format\0", the form that fake_arguments splits back.
    for (std::size_t i = 1; i < argv.size(); ++i) output += argv[i] + '\0';
  }
  (void)!::write(STDOUT_FILENO, output.data(), output.size());
  // _exit ends the process at once, before main and without static destructors; an unset exit
  // variable gives status 0.
  const char* exit_code = std::getenv("NUMBRELL_FAKE_MAGICK_EXIT");
  ::_exit(exit_code ? std::atoi(exit_code) : 0);
}();

}  // namespace

// folder_ is declared before home_, so the folder exists before MAGICK_HOME names it, and the
// variable is restored before the folder is removed.
FakeMagickHome::FakeMagickHome(std::vector<std::string> programs)
    : home_("MAGICK_HOME", folder_.path().string()) {
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  for (const std::string& program : programs) std::filesystem::create_symlink(self, path() / program);
}

// Expects every argument to end with a NUL, so "a\0b\0" gives {"a", "b"} and empty output gives no
// arguments.
std::vector<std::string> fake_arguments(const std::string& output) {
  std::vector<std::string> arguments;
  for (std::size_t start = 0; start < output.size();) {
    const std::size_t end = output.find('\0', start);
    arguments.push_back(output.substr(start, end - start));
    start = end + 1;
  }
  return arguments;
}

}  // namespace pagemill::magick::testing

namespace pagemill::magick::testing {

void write_group4_page(const std::filesystem::path& path, int width, int height, int dpi) {
  // Raw PBM packs eight pixels per byte and pads each row to a whole byte, so a width of 2550
  // needs 319 bytes.
  const std::size_t row_bytes = static_cast<std::size_t>(width + 7) / 8;
  std::string pbm = "P4\n" + std::to_string(width) + " " + std::to_string(height) + "\n";
  // Rows 0 to 9 of every 200 are all black (a set bit is black in PBM) and the rest white.
  for (int y = 0; y < height; ++y) pbm.append(row_bytes, y % 200 < 10 ? '\xff' : '\0');
  const std::filesystem::path pbm_path = path.string() + ".pbm";
  write_file(pbm_path, pbm);
  run_tool("/usr/bin/ppm2tiff", {"-c", "g4", "-R", std::to_string(dpi), pbm_path.string(), path.string()});
  std::filesystem::remove(pbm_path);
}

void write_jpeg_with_exif_orientation(const std::filesystem::path& path, int orientation,
                                      std::vector<std::string> picture) {
  const std::filesystem::path plain = path.string() + ".plain.jpg";
  picture.push_back(plain.string());
  run_tool(kSystemMagickHome / "convert", std::move(picture));
  const std::string jpeg = read_file(plain);
  std::filesystem::remove(plain);
  // APP1 "Exif": a big-endian TIFF header and one IFD holding Orientation (0x0112, SHORT).
  const std::string tiff = std::string("MM\0\x2a\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0", 19) +
                           static_cast<char>(orientation) + std::string(6, '\0');
  const std::string payload = std::string("Exif\0\0", 6) + tiff;
  // A JPEG segment length counts its own two bytes but not the marker: 6 + 26 payload bytes give
  // 34.
  const std::size_t length = payload.size() + 2;
  const std::string segment = std::string("\xff\xe1") + static_cast<char>(length >> 8) +
                              static_cast<char>(length & 0xff) + payload;
  // The first two bytes are the start-of-image marker, so APP1 becomes the first segment.
  write_file(path, jpeg.substr(0, 2) + segment + jpeg.substr(2));
}

}  // namespace pagemill::magick::testing
