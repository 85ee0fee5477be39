/*
 * Shared fixtures for the image tests. ImageScratch builds a private root with docs and tmp
 * folders, hands XDG_DATA_HOME and TMPDIR to folders under it, and can snapshot every file there
 * so a test can prove nothing changed. ScratchMount mounts a tmpfs, a bind mount or a loop-mounted
 * ext4 image at a folder, and unmounts it on destruction only when the mount worked. The remaining
 * helpers build stamp requests that use Liberation fonts, run the system convert, identify and
 * tiffcp, count differing pixels, and assemble a three-frame TIFF.
 */
#include "pagemill/tests/magick_image_fixtures.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>
#include <variant>

#include "pagemill/src/magick/imagesave.h"
#include "pagemill/src/magick/imagestamp.h"
#include "pagemill/tests/protocol_error.h"
#include "protocol/src/os_string.h"

namespace pagemill::magick::testing {
namespace fs = std::filesystem;

// Only docs and tmp are made here; the undo folder under data is left for the code under test to
// create.
ImageScratch::ImageScratch()
    : data_("XDG_DATA_HOME", (root_.path() / "data").string()), temp_("TMPDIR", (root_.path() / "tmp").string()) {
  fs::create_directories(root_.path() / "docs");
  fs::create_directories(root_.path() / "tmp");
}

// nosuid and nodev, with mode 0700, keep the scratch tmpfs private to its owner; mount returns 0
// or -1, and the constructor turns that result into a failure text.
ScratchMount ScratchMount::tmpfs(const fs::path& folder, const std::string& size) {
  const std::string options = "size=" + size + ",mode=0700";
  return ScratchMount(folder, ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()));
}

// The source is created first because a bind mount needs an existing source folder.
ScratchMount ScratchMount::bound(const fs::path& source, const fs::path& folder) {
  fs::create_directories(source);
  return ScratchMount(folder, ::mount(source.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr));
}

// The disk file is formatted with 1 KiB blocks and no reserved blocks, so `kib` is its size in
// KiB, then loop-mounted; run gives an empty string on success, and mounting is tried only if mkfs
// succeeded.
ScratchMount ScratchMount::ext4(const fs::path& disk, int kib, const fs::path& folder) {
  const auto run = [](const fs::path& program, std::vector<std::string> arguments) {
    const auto ran = platform::run_capturing_output(
        platform::Command{program, std::move(arguments), platform::Environment::of_current_process()});
    if (!ran.ok()) return ran.error().message;
    return ran->success() ? std::string() : program.string() + " failed: " + ran->output;
  };
  std::string failure = run("/usr/sbin/mkfs.ext4", {"-q", "-F", "-b", "1024", "-m", "0", disk.string(),
                                                    std::to_string(kib)});
  if (failure.empty()) failure = run("/usr/bin/mount", {"-o", "loop", disk.string(), folder.string()});
  return ScratchMount(folder, std::move(failure));
}

// errno is read here, straight after mount, so the constructor must run before any other call can
// overwrite it.
ScratchMount::ScratchMount(fs::path folder, int mounted)
    : folder_(std::move(folder)), failure_(mounted == 0 ? "" : std::strerror(errno)) {}

// Leaving the moved-from folder empty keeps its destructor from unmounting the folder this object
// now owns.
ScratchMount::ScratchMount(ScratchMount&& other) noexcept
    : folder_(std::exchange(other.folder_, {})), failure_(std::move(other.failure_)) {}

ScratchMount::~ScratchMount() {
  // MNT_DETACH unmounts even while files inside are still open.
  if (!folder_.empty() && failure_.empty()) ::umount2(folder_.c_str(), MNT_DETACH);
}

fs::path ImageScratch::undo_folder() const {
  return root_.path() / "data" / "TarnwickSoftware" / "Numbrell" / "undo";
}

// Sorted by path and holding each file's bytes, two snapshots compare equal only when no file was
// added, removed or changed.
std::vector<std::pair<fs::path, std::string>> ImageScratch::snapshot() const {
  std::vector<std::pair<fs::path, std::string>> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root_.path()))
    if (entry.is_regular_file()) files.emplace_back(entry.path(), read_file(entry.path()));
  std::ranges::sort(files);
  return files;
}

// Each family gets regular, bold, slanted and bold-slanted names; for example Courier maps
// Courier, Courier-Bold, Courier-Oblique and Courier-BoldOblique to LiberationMono files, and only
// Times uses Roman and Italic in its names.
common::FontMap ImageScratch::liberation_fonts() {
  const fs::path folder = "/usr/share/fonts/truetype/liberation";
  constexpr std::array<std::pair<const char*, const char*>, 3> kFamilies = {
      std::pair{"Helvetica", "LiberationSans"}, std::pair{"Times", "LiberationSerif"},
      std::pair{"Courier", "LiberationMono"}};
  common::FontMap fonts;
  for (const auto& [family, file] : kFamilies) {
    const std::string base = family;
    const bool times = base == "Times";
    const std::string slant = times ? "Italic" : "Oblique";
    fonts.ttf_paths[times ? "Times-Roman" : base] = folder / (std::string(file) + "-Regular.ttf");
    fonts.ttf_paths[base + "-Bold"] = folder / (std::string(file) + "-Bold.ttf");
    fonts.ttf_paths[base + "-" + slant] = folder / (std::string(file) + "-Italic.ttf");
    fonts.ttf_paths[base + "-Bold" + slant] = folder / (std::string(file) + "-BoldItalic.ttf");
  }
  return fonts;
}

// Each StampOf becomes one stamp spec, in order, with its location cast to the protocol enum.
numbrell::StampRequest stamp_request(const fs::path& path, const std::vector<StampOf>& stamps,
                                     const std::string& font) {
  numbrell::StampRequest request;
  request.set_allocated_file_path(protocol::os_string_box_from_path(path).release());
  request.set_font(font);
  for (const StampOf& stamp : stamps) {
    numbrell::StampSpec& spec = *request.add_stamp_specs();
    spec.set_text(stamp.text);
    spec.set_location(static_cast<numbrell::Location>(stamp.location));
    spec.set_font_size_in_points(stamp.size);
    spec.set_distance_in_points(stamp.distance);
    spec.set_dodge(stamp.dodge);
  }
  return request;
}

// A failed ASSERT returns from this function, so a caller must check for a fatal failure before
// going on.
void stamp_and_save_image(const fs::path& image, const std::vector<StampOf>& stamps, const fs::path& target) {
  auto stamped = stamp_image(stamp_request(image, stamps), ImageScratch::liberation_fonts());
  ASSERT_TRUE(stamped.ok()) << stamped.error().text();
  const auto saved =
      save_image(std::get<common::PendingSave::Image>(std::move(stamped).value().pending.result), target);
  ASSERT_TRUE(saved.ok()) << pagemill::protocol_error(saved).DebugString();
}

std::string convert(std::vector<std::string> arguments) {
  return run_tool(kSystemMagickHome / "convert", std::move(arguments));
}

std::string identify_format(const std::string& format, const fs::path& image) {
  return run_tool(kSystemMagickHome / "identify", {"-quiet", "-format", format, image.string()});
}

// The AE metric counts pixels that differ; the crop applies to both images before the comparison,
// and an empty crop compares them whole.
long differing_pixels(const std::string& a, const std::string& b, const std::string& crop) {
  std::vector<std::string> arguments = {a, b};
  if (!crop.empty()) arguments.insert(arguments.end(), {"-crop", crop, "+repage"});
  arguments.insert(arguments.end(), {"-metric", "AE", "-compare", "-format", "%[distortion]", "info:"});
  return std::stol(convert(std::move(arguments)));
}

// The frames share a size and 100 dpi but differ in form: 8-bit grey LZW, 8-bit grey uncompressed,
// and Group4 bilevel. tiffcp joins them in that order, and the single-frame pieces are then
// deleted from the target's folder.
void write_three_frame_tiff(const fs::path& path) {
  const fs::path folder = path.parent_path();
  const std::vector<std::string> common = {"-units", "PixelsPerInch", "-density", "100"};
  auto frame = [&](const std::string& name, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"-size", "300x400", "xc:white"});
    arguments.insert(arguments.end(), common.begin(), common.end());
    arguments.push_back((folder / name).string());
    convert(std::move(arguments));
    return (folder / name).string();
  };
  const std::string lzw = frame("f0.tif", {"-fill", "gray50", "-draw", "rectangle 20,20 80,80", "-alpha", "off",
                                           "-colorspace", "gray", "-depth", "8", "-compress", "LZW"});
  const std::string none = frame("f1.tif", {"-fill", "black", "-draw", "circle 100,100 120,120", "-alpha", "off",
                                            "-colorspace", "gray", "-depth", "8", "-compress", "None"});
  const std::string group4 =
      frame("f2.tif", {"-fill", "black", "-draw", "rectangle 50,50 150,60", "-monochrome", "-compress", "Group4"});
  run_tool("/usr/bin/tiffcp", {lzw, none, group4, path.string()});
  for (const std::string& piece : {lzw, none, group4}) fs::remove(piece);
}

}  // namespace pagemill::magick::testing
